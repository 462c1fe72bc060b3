/*
 * Listens for ActiveChanged from two screen saver services over one D-Bus connection and passes
 * the state on as a bool. Nothing merges the two subscriptions: where both services signal the
 * same lock, the handler runs for each.
 */
#include "platform/gtk/screen_saver_watch.h"

#include "platform/gtk/bus_names.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kFreedesktop = "org.freedesktop.ScreenSaver";
constexpr const char* kGnome = "org.gnome.ScreenSaver";

BusSignal active_changed(GDBusConnection* session, const char* service,
                         const std::function<void(bool)>& changed) {
    // Any path: the freedesktop service answers on /ScreenSaver and on
    // /org/freedesktop/ScreenSaver, and desktops differ in which one signals.
    return BusSignal(session, service, service, "ActiveChanged", nullptr,
                     [changed](const char*, GVariant* parameters) {
                         // g_variant_get requires the exact type, so a signal of another shape is
                         // dropped first.
                         if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
                         // A gboolean is as wide as an int, so g_variant_get must not write into a
                         // bool.
                         gboolean active = FALSE;
                         g_variant_get(parameters, "(b)", &active);
                         changed(active);
                     });
}

}  // namespace

bool screen_saver_present(GDBusConnection* session) {
    return name_has_owner(session, kFreedesktop) || name_has_owner(session, kGnome);
}

ScreenSaverWatch::ScreenSaverWatch(GDBusConnection* session, std::function<void(bool)> changed)
    : freedesktop_(active_changed(session, kFreedesktop, changed)),
      gnome_(active_changed(session, kGnome, changed)) {}

}  // namespace tandlet::platform::gtk
