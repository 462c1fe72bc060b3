/*
 * Follows user idleness through Mutter's idle monitor. A standing idle watch fires after the given
 * time without input; fired() then adds a one-time user-active watch, whose firing marks the
 * user's return and readies the object for the next idle period. Watch ids arrive in asynchronous
 * replies, with 0 meaning none held, and the destructor removes those still held.
 */
#include "platform/gtk/mutter_idle_watch.h"

#include "platform/gtk/bus_names.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kMonitor = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kCore = "/org/gnome/Mutter/IdleMonitor/Core";

void remove_watch(GDBusConnection* bus, guint32 id) {
    // An id of 0 means the monitor has not answered yet or the watch has already fired.
    if (!id) return;
    // Sent as a call with a reply (read and dropped): the stand-in monitor of the desktop
    // tests never served the same call sent as one that expects none.
    g_dbus_connection_call(
        bus, kMonitor, kCore, kMonitor, "RemoveWatch", g_variant_new("(u)", id), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            g_autoptr(GVariant) reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        },
        nullptr);
}

}  // namespace

bool mutter_idle_monitor_present(GDBusConnection* session) {
    return name_has_owner(session, kMonitor);
}

std::shared_ptr<MutterIdleWatch> MutterIdleWatch::start(GDBusConnection* session,
                                                        int64_t idle_after_ms, Changed changed) {
    auto watch = std::make_shared<MutterIdleWatch>();
    watch->bus_.reset(G_DBUS_CONNECTION(g_object_ref(session)));
    watch->changed_ = std::move(changed);
    watch->idle_after_ms_ = idle_after_ms;
    std::weak_ptr<MutterIdleWatch> weak = watch;
    // Subscribed before the watch is added, so that an early firing is not missed.
    watch->fired_ =
        BusSignal(session, kMonitor, kMonitor, "WatchFired", kCore,
                  [weak](const char*, GVariant* parameters) {
                      auto self = weak.lock();
                      if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
                      guint32 id = 0;
                      g_variant_get(parameters, "(u)", &id);
                      self->fired(id);
                  });
    // The cast matters: g_variant_new is variadic and "(t)" reads exactly 64 unsigned bits.
    watch->add_watch("AddIdleWatch", g_variant_new("(t)", guint64(idle_after_ms)), true);
    return watch;
}

// A request still unanswered here is handled by its own reply, which finds the weak reference
// expired and removes the new watch.
MutterIdleWatch::~MutterIdleWatch() {
    remove_watch(bus_.get(), idle_watch_);
    remove_watch(bus_.get(), active_watch_);
}

// `idle` decides which id field the reply fills. Null parameters mean a method without arguments.
void MutterIdleWatch::add_watch(const char* method, GVariant* parameters, bool idle) {
    struct Pending {
        std::weak_ptr<MutterIdleWatch> watch;
        bool idle;
    };
    g_dbus_connection_call(
        bus_.get(), kMonitor, kCore, kMonitor, method, parameters, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            g_autoptr(GVariant) reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            // On failure the id stays 0, so a failed AddUserActiveWatch is tried again at the next
            // idle firing.
            if (!reply) return;
            guint32 id = 0;
            g_variant_get(reply, "(u)", &id);
            auto self = pending->watch.lock();
            // A watch that ended before the monitor answered leaves nothing behind.
            if (!self) return remove_watch(G_DBUS_CONNECTION(source), id);
            (pending->idle ? self->idle_watch_ : self->active_watch_) = id;
        },
        new Pending{weak_from_this(), idle});
}

void MutterIdleWatch::fired(guint32 id) {
    // 0 would match a field that holds no watch. Other ids that match neither field fall through
    // and are ignored.
    if (id == 0) return;
    if (id == idle_watch_) {
        // The next input ends the idle time: a one-time watch says when.
        if (!active_watch_) add_watch("AddUserActiveWatch", nullptr, false);
        // Dates the idle period back to the last input: with a threshold of 300000 ms and the
        // clock at 1000000 ms this stores 700000, and ten seconds later inactive_ms() gives
        // 310000.
        idle_since_ms_ = g_get_monotonic_time() / 1000 - idle_after_ms_;
        changed_(PresenceSignal::Idle);  // last: the handler may end this watch
    } else if (id == active_watch_) {
        // Cleared before the handler runs, so the next idle firing can add a new watch and
        // inactive_ms() already reads 0 inside the handler.
        active_watch_ = 0;  // the monitor removes a user-active watch once it fired
        idle_since_ms_ = -1;
        changed_(PresenceSignal::Active);
    }
}

// Counts only once the idle watch has fired; a shorter pause in input reads as 0.
int64_t MutterIdleWatch::inactive_ms() const {
    if (idle_since_ms_ < 0) return 0;
    return g_get_monotonic_time() / 1000 - idle_since_ms_;
}

}  // namespace tandlet::platform::gtk
