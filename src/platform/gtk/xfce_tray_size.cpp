/*
 * Works out how large xfce4-panel draws tray icons, and tells from a process name whether the
 * panel is the one drawing them. One asynchronous D-Bus call fetches all the panel's plugin
 * settings; its callback unpacks the reply and hands the dictionary to the parser, which finds the
 * tray plugin and then looks up that plugin's size. A failed call reaches the parser as null, so a
 * failure, a missing tray and an unusable value all end in the same default.
 */
#include "platform/gtk/xfce_tray_size.h"

#include <memory>
#include <optional>
#include <string>

namespace tandlet::platform::gtk {

namespace {

// An icon size xfconf keeps as any of its integer types.
std::optional<int> integer_value(GVariant* value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return int(g_variant_get_uint32(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64)) return int(g_variant_get_int64(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) return int(g_variant_get_uint64(value));
    return std::nullopt;
}

}  // namespace

// "panel-12-systray" has 16 characters, so the process shows up as "panel-12-systra": the id "12"
// is skipped and "systra" is accepted as a beginning of the plugin's name.
bool host_scales_largest_icon(std::string_view process) {
    if (process == "xfce4-panel") return true;
    // The tray plugin runs in a wrapper the panel names "panel-<id>-systray", cut to 15
    // characters as every process name is.
    constexpr std::string_view kPrefix = "panel-", kPlugin = "systray";
    if (!process.starts_with(kPrefix)) return false;
    std::string_view rest = process.substr(kPrefix.size());
    const size_t digits = rest.find_first_not_of("0123456789");
    // Refuses a name with no id, or with nothing after the id. The npos test must come before
    // rest[digits] is read.
    if (digits == 0 || digits == std::string_view::npos || rest[digits] != '-') return false;
    rest = rest.substr(digits + 1);
    // An empty rest is a prefix of everything, so without the first test "panel-6-" would count as
    // the tray.
    return !rest.empty() && kPlugin.starts_with(rest);
}

int xfce_tray_icon_size(GVariant* plugins) {
    if (!plugins || !g_variant_is_of_type(plugins, G_VARIANT_TYPE("a{sv}")))
        return kXfceTrayIconSizeDefault;
    g_autoptr(GVariantDict) dict = g_variant_dict_new(plugins);
    GVariantIter iter;
    g_variant_iter_init(&iter, plugins);
    const char* key = nullptr;
    GVariant* value = nullptr;
    // The plugin's own entry ("/plugins/plugin-6" = "systray") names it; its settings sit
    // under that path.
    while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
        // The iterator hands over a new reference for each value, released here on every way out
        // of the loop body. The key is only borrowed from `plugins`.
        g_autoptr(GVariant) owned = value;
        if (!g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
            std::string_view(g_variant_get_string(value, nullptr)) != "systray")
            continue;
        const std::string size_key = std::string(key) + "/icon-size";
        g_autoptr(GVariant) size = g_variant_dict_lookup_value(dict, size_key.c_str(), nullptr);
        if (!size) return kXfceTrayIconSizeDefault;
        std::optional<int> pixels = integer_value(size);
        // Sizes outside 8 to 256 count as unset: 48 is returned as it is, while 0 or 512 gives 22.
        return pixels && *pixels >= 8 && *pixels <= 256 ? *pixels : kXfceTrayIconSizeDefault;
    }
    return kXfceTrayIconSizeDefault;
}

void read_xfce_tray_icon_size(GDBusConnection* bus, GCancellable* cancellable,
                              std::function<void(int)> done) {
    // The call outlives this function, so the callback is moved to the heap and travels as the
    // call's user data.
    auto* call = new std::function<void(int)>(std::move(done));
    g_dbus_connection_call(
        bus, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", "GetAllProperties",
        g_variant_new("(ss)", "xfce4-panel", "/plugins"), G_VARIANT_TYPE("(a{sv})"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Taking ownership first frees the callback on the early return for a cancelled call
            // too.
            std::unique_ptr<std::function<void(int)>> done(
                static_cast<std::function<void(int)>*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(GVariant) reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            // The reply is a tuple whose only member is the dictionary. With no reply the parser
            // gets null and `done` still runs, with the default.
            g_autoptr(GVariant) plugins = reply ? g_variant_get_child_value(reply, 0) : nullptr;
            (*done)(xfce_tray_icon_size(plugins));
        },
        call);
}

}  // namespace tandlet::platform::gtk
