/*
 * Translates logind's D-Bus signals into PresenceSignal values for one callback. start()
 * subscribes to the sleep signal and asks for the session's object path without blocking; the
 * reply leads to follow_session(), which adds the lock subscriptions. The callbacks hold only weak
 * references, so signals and replies that arrive after the last shared pointer is gone do nothing.
 */
#include "platform/gtk/logind_watch.h"

#include <cstdlib>

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";

}  // namespace

std::shared_ptr<LogindWatch> LogindWatch::start(GDBusConnection* system, Changed changed,
                                                std::function<void(const std::string&)> failed) {
    auto watch = std::make_shared<LogindWatch>();
    // The watch takes its own reference because follow_session() needs the connection later, after
    // start() has returned.
    watch->bus_.reset(G_DBUS_CONNECTION(g_object_ref(system)));
    watch->changed_ = std::move(changed);
    std::weak_ptr<LogindWatch> weak = watch;
    watch->sleep_ =
        BusSignal(system, kLogind, kManager, "PrepareForSleep", kManagerPath,
                  [weak](const char*, GVariant* parameters) {
                      // The locked pointer keeps the watch alive while changed_ runs, even if the
                      // handler drops the last outside one.
                      auto self = weak.lock();
                      if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
                      gboolean sleeping = FALSE;
                      g_variant_get(parameters, "(b)", &sleeping);
                      self->changed_(sleeping ? PresenceSignal::Sleeping : PresenceSignal::Woke);
                  });
    const char* id = std::getenv("XDG_SESSION_ID");
    // Carries the weak reference and the failure handler through GLib's untyped data pointer.
    struct Pending {
        std::weak_ptr<LogindWatch> watch;
        std::function<void(const std::string&)> failed;
    };
    // An unset or empty XDG_SESSION_ID becomes "auto". The call gives up after 5000 ms, and a
    // reply of a type other than "(o)" arrives as an error, so the unpacking below can rely on the
    // type.
    g_dbus_connection_call(
        system, kLogind, kManagerPath, kManager, "GetSession",
        g_variant_new("(s)", id && *id ? id : "auto"), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Ownership is taken first so that each return path frees it.
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(GVariant) reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            auto self = pending->watch.lock();
            // Tested before the error, so a watch that has ended does not run `failed` either.
            if (!self) return;
            if (!reply) {
                g_dbus_error_strip_remote_error(error);
                pending->failed(error->message);
                return;
            }
            const char* path = nullptr;
            // The path is borrowed from the reply and is valid only until this callback returns.
            g_variant_get(reply, "(&o)", &path);
            self->follow_session(path);
        },
        new Pending{weak, std::move(failed)});
    return watch;
}

// One lock can be reported twice, by the Lock signal and again by LockedHint, so the receiver of
// changed_ must accept repeats.
void LogindWatch::follow_session(const char* path) {
    std::weak_ptr<LogindWatch> weak = weak_from_this();
    auto tell = [weak](PresenceSignal signal) {
        if (auto self = weak.lock()) self->changed_(signal);
    };
    lock_ = BusSignal(bus_.get(), kLogind, kSession, "Lock", path,
                      [tell](const char*, GVariant*) { tell(PresenceSignal::Locked); });
    unlock_ = BusSignal(bus_.get(), kLogind, kSession, "Unlock", path,
                        [tell](const char*, GVariant*) { tell(PresenceSignal::Unlocked); });
    // The locker sets LockedHint once the screen is locked and clears it after the unlock.
    properties_ =
        BusSignal(bus_.get(), kLogind, "org.freedesktop.DBus.Properties", "PropertiesChanged", path,
                  [tell](const char*, GVariant* parameters) {
                      // g_variant_get requires a matching type, so a signal of another shape is
                      // dropped first.
                      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
                      const char* interface = nullptr;
                      g_autoptr(GVariant) changed = nullptr;
                      g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
                      // PropertiesChanged covers every interface on the object; only the session's
                      // own properties matter here.
                      if (g_strcmp0(interface, kSession) != 0) return;
                      gboolean locked = FALSE;
                      // The lookup fails when LockedHint is absent or not a boolean, so changes to
                      // other properties report nothing.
                      if (g_variant_lookup(changed, "LockedHint", "b", &locked))
                          tell(locked ? PresenceSignal::Locked : PresenceSignal::Unlocked);
                  });
}

}  // namespace tandlet::platform::gtk
