/*
 * Turns on the desktop's Do Not Disturb and later puts the old state back. GNOME has a GSettings
 * key, Xfce an Xfconf property, dunst a bus property, and Plasma an inhibition held by a cookie.
 * current finds the desktop and returns a JSON restore value, or null when notifications are
 * already off or no switch is known. turn_on reads only the desktop from that value and restore
 * also the saved flag, so current has to run before turn_on changes the state.
 */
#include "platform/gtk/desktop_do_not_disturb.h"

#include <gio/gio.h>

#include "common/diagnostics.h"
#include "common/identity.h"
#include "platform/gtk/session_bus_calls.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char* kGnomeSchema = "org.gnome.desktop.notifications";
constexpr const char* kGnomeKey = "show-banners";
constexpr const char* kDunstInterface = "org.dunstproject.cmd0";
constexpr const char* kXfconf = "org.xfce.Xfconf";
constexpr const char* kXfconfPath = "/org/xfce/Xfconf";
constexpr const char* kXfceChannel = "xfce4-notifyd";
constexpr const char* kXfceProperty = "/do-not-disturb";

// GNOME's notification settings, or null when the schema or its key is not installed:
// GSettings aborts the program on a schema it does not know, so it is looked up first.
GSettings* gnome_notification_settings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    // TRUE also searches the parent sources, where system-wide schemas may be.
    g_autoptr(GSettingsSchema) schema = g_settings_schema_source_lookup(source, kGnomeSchema, TRUE);
    if (!schema || !g_settings_schema_has_key(schema, kGnomeKey)) return nullptr;
    return g_settings_new_full(schema, nullptr, nullptr);
}

// The key has the opposite sense of Do Not Disturb: false here means quiet.
Status set_show_banners(bool show) {
    g_autoptr(GSettings) settings = gnome_notification_settings();
    if (!settings) return fail("the GNOME notification settings are not installed");
    if (!g_settings_set_boolean(settings, kGnomeKey, show))
        return fail("show-banners is not writable");
    // Written through before the program might end.
    g_settings_sync();
    return {};
}

Result<bool> xfce_do_not_disturb() {
    auto reply = call_on_session_bus(kXfconf, kXfconfPath, kXfconf, "GetProperty",
                                     g_variant_new("(ss)", kXfceChannel, kXfceProperty), "(v)");
    // An unset property is xfce4-notifyd's default: off.
    if (!reply)
        return reply.error().find("does not exist") != std::string::npos
                   ? Result<bool>(false)
                   : Result<bool>(std::move(reply).take_error());
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply->get(), "(v)", &value);
    // The type is tested first because g_variant_get_boolean needs a boolean; a value of another
    // type counts as off.
    return g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
}

Status set_xfce_do_not_disturb(bool on) {
    TRY(call_on_session_bus(
        kXfconf, kXfconfPath, kXfconf, "SetProperty",
        g_variant_new("(ssv)", kXfceChannel, kXfceProperty, g_variant_new_boolean(on)), nullptr));
    return {};
}

Result<bool> dunst_paused() {
    auto value =
        TRY(get_bus_property(kNotifications, kNotificationsPath, kDunstInterface, "paused"));
    return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
           g_variant_get_boolean(value.get());
}

Status set_dunst_paused(bool paused) {
    return set_bus_property(kNotifications, kNotificationsPath, kDunstInterface, "paused",
                            g_variant_new_boolean(paused));
}

// For Xfce this gives {"desktop": "xfce", "doNotDisturb": false}. A null key leaves the desktop
// alone in the object, and value is then unused.
Json restore_value(const char* desktop, const char* key, bool value) {
    Json j = Json::object();
    j["desktop"] = desktop;
    if (key) j[key] = value;
    return j;
}

// Which switch a restore value is for; empty when it names none.
std::string desktop_of(const Json& restore_to) {
    if (!restore_to.is_object() || !restore_to.contains("desktop") ||
        !restore_to["desktop"].is_string())
        return {};
    return restore_to["desktop"].get<std::string>();
}

// The boolean `key` of a restore value; an error names what is missing.
Result<bool> restore_flag(const Json& restore_to, const char* key) {
    // The key is looked for before it is indexed, so a missing one becomes an error.
    if (!restore_to.contains(key) || !restore_to[key].is_boolean())
        return fail(std::string("nothing to restore: no ") + key);
    return restore_to[key].get<bool>();
}

}  // namespace

// The running server decides before the session's name does: dunst in a GNOME session gives
// "dunst", because its switch is the one that works there.
std::string do_not_disturb_kind(const std::string& server_name, const std::string& desktops) {
    if (server_name == "gnome-shell") return "gnome";
    if (server_name == "Plasma") return "plasma";
    if (server_name == "Xfce Notify Daemon") return "xfce";
    if (server_name == "dunst") return "dunst";
    // No server we know (or none answering yet): the desktop named by the session.
    auto names = [&](const char* name) {
        // The added colons make whole entries match: "ubuntu:GNOME" becomes ":ubuntu:GNOME:" and
        // contains ":GNOME:", while "GNOME-Flashback" alone does not.
        std::string list = ":" + desktops + ":";
        return list.find(std::string(":") + name + ":") != std::string::npos;
    };
    // This order decides, not the order of the list: "KDE:GNOME" gives "gnome".
    if (names("GNOME")) return "gnome";
    if (names("KDE")) return "plasma";
    if (names("XFCE")) return "xfce";
    return {};
}

Result<Json> DesktopDoNotDisturb::current() {
    std::string server;
    if (auto info = call_on_session_bus(kNotifications, kNotificationsPath, kNotifications,
                                        "GetServerInformation", nullptr, "(ssss)")) {
        const char* name = nullptr;
        g_variant_get(info->get(), "(&s&s&s&s)", &name, nullptr, nullptr, nullptr);
        // Copied, since name points into the reply, which ends with this block.
        server = name;
    }
    const char* desktops = g_getenv("XDG_CURRENT_DESKTOP");
    const std::string kind = do_not_disturb_kind(server, desktops ? desktops : "");
    if (kind == "gnome") {
        g_autoptr(GSettings) settings = gnome_notification_settings();
        if (!settings) return fail("the GNOME notification settings are not installed");
        // Banners are already off, so there is nothing to switch or restore. turn_on and restore
        // both reject this null.
        if (!g_settings_get_boolean(settings, kGnomeKey)) return Json(nullptr);
        return restore_value("gnome", "showBanners", true);
    }
    // The state is not asked for: Plasma's inhibition is the program's own, and ending it leaves
    // the user's setting untouched.
    if (kind == "plasma") return restore_value("plasma", nullptr, false);
    if (kind == "xfce") {
        if (TRY(xfce_do_not_disturb())) return Json(nullptr);
        return restore_value("xfce", "doNotDisturb", false);
    }
    if (kind == "dunst") {
        if (TRY(dunst_paused())) return Json(nullptr);
        return restore_value("dunst", "paused", false);
    }
    // exchange returns the old value, so only the first call on this object reports, even with
    // several threads.
    if (!said_none_.exchange(true))
        report_failure("quiet focus",
                       "this desktop offers no Do Not Disturb switch that Tandlet knows; "
                       "focus periods leave notifications as they are");
    return Json(nullptr);
}

Status DesktopDoNotDisturb::turn_on(const Json& restore_to) {
    const std::string desktop = desktop_of(restore_to);
    if (desktop == "gnome") return set_show_banners(false);
    if (desktop == "xfce") return set_xfce_do_not_disturb(true);
    if (desktop == "dunst") return set_dunst_paused(true);
    if (desktop == "plasma") {
        // Held across the bus call, so two callers cannot both inhibit and lose one of the
        // cookies.
        std::lock_guard lock(mutex_);
        // Already on, so repeating turn_on succeeds without a second inhibition.
        if (inhibition_) return {};
        auto reply = TRY(call_on_session_bus(
            kNotifications, kNotificationsPath, kNotifications, "Inhibit",
            g_variant_new("(ss@a{sv})", identity::kAppId, "Focus period",
                          g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
            "(u)"));
        uint32_t cookie = 0;
        g_variant_get(reply.get(), "(u)", &cookie);
        // Kept for restore, which must hand the same cookie to UnInhibit.
        inhibition_ = cookie;
        return {};
    }
    return fail("no Do Not Disturb switch named " + restore_to.dump());
}

Status DesktopDoNotDisturb::restore(const Json& restore_to) {
    if (!restore_to.is_object()) return fail("nothing to restore in " + restore_to.dump());
    const std::string desktop = desktop_of(restore_to);
    if (desktop == "plasma") {
        // After a crash there is nothing to end: the server ended it with the program.
        std::lock_guard lock(mutex_);
        if (!inhibition_) return {};
        const uint32_t cookie = *inhibition_;
        // Cleared before the call, so that even when UnInhibit fails the next turn_on asks for a
        // new inhibition.
        inhibition_.reset();
        TRY(call_on_session_bus(kNotifications, kNotificationsPath, kNotifications, "UnInhibit",
                                g_variant_new("(u)", cookie), nullptr));
        return {};
    }
    // These keys must match the ones current writes, or restore_flag finds nothing. An unknown
    // desktop gets null and fails below.
    const char* key = desktop == "gnome"   ? "showBanners"
                      : desktop == "xfce"  ? "doNotDisturb"
                      : desktop == "dunst" ? "paused"
                                           : nullptr;
    if (!key) return fail("nothing to restore in " + restore_to.dump());
    const bool value = TRY(restore_flag(restore_to, key));
    // The saved flag goes back as it was stored: true shows GNOME's banners again, false ends the
    // quiet state on Xfce and dunst.
    if (desktop == "gnome") return set_show_banners(value);
    if (desktop == "xfce") return set_xfce_do_not_disturb(value);
    return set_dunst_paused(value);
}

}  // namespace tandlet::platform::gtk
