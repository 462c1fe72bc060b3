#include "platform/gtk/xdg_autostart.h"

#include <glib.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "common/identity.h"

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
    // After an update replaced the file the link reads "<path> (deleted)": the path is what
    // the next login should start.
    std::string path = exe.string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    return path;
}

}  // namespace

std::string desktop_exec_argument(const std::string& argument) {
    // Quoting rule first: inside double quotes, ", `, $ and \ take a backslash; "%" is
    // doubled so it is not read as a field code.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Then the string rule of every value: each backslash is written as two.
    std::string out;
    for (char c : quoted) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

std::string desktop_exec_line(const std::string& program) {
    const std::string argument = desktop_exec_argument(program);
    return program.find('%') == std::string::npos ? argument : "env " + argument;
}

Result<bool> XdgAutostart::is_enabled() {
    const auto path = entry_path();
    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (ec) return fail(fmt::format("Failed to read {}: {}", path.string(), ec.message()));
    if (!exists) return false;
    // An entry hidden by the user (Hidden=true) is one the session does not start.
    g_autoptr(GKeyFile) entry = g_key_file_new();
    // Unreadable as an entry: the session would skip it too.
    if (!g_key_file_load_from_file(entry, path.c_str(), G_KEY_FILE_NONE, nullptr)) return false;
    return !g_key_file_get_boolean(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN,
                                   nullptr);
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
        identity::kName, identity::kDescription, desktop_exec_line(*exe), identity::kAppId);
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents(path.c_str(), entry.data(), gssize(entry.size()), &error))
        return fail(fmt::format("Failed to write {}: {}", path.string(), error->message));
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
