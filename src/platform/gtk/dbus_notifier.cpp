/*
 * Posts notifications through blocking D-Bus calls and routes the user's answer back to the
 * poster. post builds the actions and hints, sends Notify and, when there are actions and a
 * handler, registers the returned id with wait_for_answer. Handlers wait in a mutex-guarded map
 * keyed by that id, and ActionInvoked or NotificationClosed takes the entry out, so a handler runs
 * at most once. The two signal subscriptions last only while the map has entries.
 */
#include "platform/gtk/dbus_notifier.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "common/identity.h"
#include "platform/gtk/owned.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kTimeoutMs = 5000;

// Calls one method of the notification service; the reply, or the D-Bus error's text.
Result<Owned<GVariant, g_variant_unref>> call(const char* method, GVariant* parameters,
                                              const char* reply_type) {
    // Held until the call takes it, so that no path leaves a floating reference behind.
    g_autoptr(GVariant) held = parameters ? g_variant_ref_sink(parameters) : nullptr;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return fail(error->message);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kService, kPath, kService, method, held, G_VARIANT_TYPE(reply_type),
        G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
    if (!reply) {
        // Drops the "GDBus.Error:<name>:" prefix, so that the caller gets the server's plain
        // message.
        g_dbus_error_strip_remote_error(error);
        return fail(error->message);
    }
    return Owned<GVariant, g_variant_unref>(reply);
}

// The program's own picture, for servers that cannot find it by name: the embedded icon as
// the image-data hint (width, height, row stride, alpha, bits, channels, pixels).
GVariant* embedded_icon_image() {
    g_autoptr(GdkPixbuf) icon = gdk_pixbuf_new_from_resource(kEmbeddedIcon, nullptr);
    if (!icon) return nullptr;
    const int channels = gdk_pixbuf_get_n_channels(icon);
    // The last row carries no padding, so it counts only its pixels: 3 pixels of 3 channels,
    // stride 12 and height 2 give 12 * 1 + 9 = 21 bytes, not 24. Reading 24 could run past the
    // buffer.
    const gsize size = gsize(gdk_pixbuf_get_rowstride(icon)) * (gdk_pixbuf_get_height(icon) - 1) +
                       gsize(gdk_pixbuf_get_width(icon)) * channels;
    // The array copies the pixels, so the icon can be released on return.
    GVariant* pixels =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, gdk_pixbuf_read_pixels(icon), size, 1);
    return g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon),
                         gdk_pixbuf_get_rowstride(icon), gdk_pixbuf_get_has_alpha(icon),
                         gdk_pixbuf_get_bits_per_sample(icon), channels, pixels);
}

}  // namespace

bool desktop_entry_installed() {
    const std::string entry = std::string(identity::kAppId) + ".desktop";
    g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new(entry.c_str());
    return info != nullptr;
}

void add_identity_hints(GVariantBuilder* hints, bool installed) {
    if (installed) {
        // The server finds the name and the icon through the entry.
        g_variant_builder_add(hints, "{sv}", "desktop-entry",
                              g_variant_new_string(identity::kAppId));
        return;
    }
    // Run from a build: an entry the server cannot find would give the application id for
    // a name and a broken icon. The name is the notification's own; the picture goes along.
    if (GVariant* image = embedded_icon_image())
        g_variant_builder_add(hints, "{sv}", "image-data", image);
}

std::string freedesktop_sound_name(const std::string& sound) {
    return sound == "Glass" ? "complete" : sound;
}

// Only the success of the call matters; the four strings of the reply are dropped.
Result<bool> DbusNotifier::request_authorization() {
    TRY(call("GetServerInformation", nullptr, "(ssss)"));
    return true;
}

void DbusNotifier::wait_for_answer(GDBusConnection* bus, guint32 id,
                                   std::function<void(const std::string&)> on_action) {
    std::lock_guard lock(answers_->mutex);
    // An id that is already waiting gets the new handler in place of the old one.
    answers_->waiting[id] = std::move(on_action);
    // The first entry starts the subscriptions; later ones share them.
    if (answers_->waiting.size() != 1) return;
    // Heard only while an answer is awaited; the handlers run on the main thread.
    std::weak_ptr<Answers> weak = answers_;
    // Takes the handler for a signal's id out of the map, or gives null when the id is not waiting
    // here. The weak pointer matters because the subscriptions live inside Answers: a shared one
    // would make it keep itself alive.
    auto take = [weak](GVariant* parameters) -> std::function<void(const std::string&)> {
        auto answers = weak.lock();
        if (!answers || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE) ||
            g_variant_n_children(parameters) < 2)
            return nullptr;
        g_autoptr(GVariant) first = g_variant_get_child_value(parameters, 0);
        if (!g_variant_is_of_type(first, G_VARIANT_TYPE_UINT32)) return nullptr;
        std::lock_guard lock(answers->mutex);
        auto it = answers->waiting.find(g_variant_get_uint32(first));
        if (it == answers->waiting.end()) return nullptr;
        auto handler = std::move(it->second);
        answers->waiting.erase(it);
        // With ids 7 and 9 waiting, an answer to 7 leaves the subscriptions in place; once 9 is
        // closed the map is empty and both end.
        if (answers->waiting.empty()) {
            answers->invoked.reset();
            answers->closed.reset();
        }
        return handler;
    };
    answers_->invoked = BusSignal(bus, kService, kService, "ActionInvoked", kPath,
                                  [take](const char*, GVariant* parameters) {
                                      // Checked before take, which erases the entry: a malformed
                                      // signal must not use up the handler.
                                      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")))
                                          return;
                                      auto handler = take(parameters);
                                      const char* action = nullptr;
                                      g_variant_get(parameters, "(u&s)", nullptr, &action);
                                      // Runs after take has released the mutex, so the handler may
                                      // itself post a notification with actions.
                                      if (handler) handler(action);
                                  });
    answers_->closed = BusSignal(bus, kService, kService, "NotificationClosed", kPath,
                                 [take](const char*, GVariant* parameters) { take(parameters); });
}

Status DbusNotifier::post(const Notification& notification) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The service wants one flat list of id and label in turn: two actions become four strings.
    for (const auto& action : notification.actions) {
        g_variant_builder_add(&actions, "s", action.id.c_str());
        g_variant_builder_add(&actions, "s", action.label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!notification.sound.empty())
        g_variant_builder_add(
            &hints, "{sv}", "sound-name",
            g_variant_new_string(freedesktop_sound_name(notification.sound).c_str()));
    const bool installed = desktop_entry_installed();
    add_identity_hints(&hints, installed);
    // The 0 replaces no earlier notification and the -1 leaves the expiry to the server. Both
    // builders are used up here, before anything can return early.
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", identity::kName, 0u, installed ? identity::kAppId : "",
                      notification.title.c_str(), notification.body.c_str(), &actions, &hints, -1);
    const bool answered = !notification.actions.empty() && notification.on_action;
    // Fetched only when an answer is wanted. A failure here is ignored: the notification is still
    // attempted, but no answer is awaited.
    g_autoptr(GDBusConnection) bus =
        answered ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    Owned<GVariant, g_variant_unref> reply = TRY(call("Notify", parameters, "(u)"));
    guint32 id = 0;
    g_variant_get(reply.get(), "(u)", &id);
    // The id is known only from the reply, so waiting starts after Notify has succeeded.
    if (bus && id) wait_for_answer(bus, id, notification.on_action);
    return {};
}

}  // namespace tandlet::platform::gtk
