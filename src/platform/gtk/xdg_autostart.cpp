#include "platform/gtk/xdg_autostart.h"

#include <glib.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "app/identity.h"

namespace tandlet::platform::gtk {

namespace {

std::filesystem::path entry_path() {
    return std::filesystem::path(g_get_user_config_dir()) / "autostart" /
           (std::string(identity::kAppId) + ".desktop");
}

Result<std::string> own_executable() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(ec.message());
    return exe.string();
}

// Exec= values quote arguments that hold spaces or reserved characters.
std::string quoted_exec(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

Result<bool> XdgAutostart::is_enabled() {
    std::error_code ec;
    bool exists = std::filesystem::exists(entry_path(), ec);
    if (ec) return fail(fmt::format("Failed to read {}: {}", entry_path().string(), ec.message()));
    return exists;
}

Status XdgAutostart::enable() {
    auto path = entry_path();
    auto exe = own_executable();
    if (!exe) return fail(fmt::format("Failed to find the program: {}", exe.error()));
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail(fmt::format("Failed to write {}: {}", path.string(), ec.message()));
    std::string entry = fmt::format(
        "[Desktop Entry]\nType=Application\nName={}\nComment={}\nExec={}\nIcon={}\n"
        "Terminal=false\nX-GNOME-Autostart-enabled=true\n",
        identity::kName, identity::kDescription, quoted_exec(*exe), identity::kAppId);
    GError* error = nullptr;
    if (!g_file_set_contents(path.c_str(), entry.data(), gssize(entry.size()), &error)) {
        std::string text = error->message;
        g_error_free(error);
        return fail(fmt::format("Failed to write {}: {}", path.string(), text));
    }
    return {};
}

Status XdgAutostart::disable() {
    auto path = entry_path();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) return fail(fmt::format("Failed to remove {}: {}", path.string(), ec.message()));
    return {};
}

}  // namespace tandlet::platform::gtk
