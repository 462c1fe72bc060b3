// The autostart entry in the user's folder, as a session reads and starts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bus_peer.h"
#include "platform/gtk/xdg_autostart.h"

#include <gio/gdesktopappinfo.h>

namespace tandlet::desktop_test {
namespace {

TEST(Autostart, ExecArgumentsAreQuotedAndEscapedForDesktopEntries) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/tandlet", R"("/usr/bin/tandlet")"},
        {"/home/me/My Apps/tandlet", R"("/home/me/My Apps/tandlet")"},
        // A literal ", $ or ` is \x after quoting, and the backslash doubles as a string.
        {R"(/opt/a"b$c`d/t)", R"("/opt/a\\"b\\$c\\`d/t")"},
        {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"},
        {"/opt/100%/t", R"("/opt/100%%/t")"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(platform::gtk::desktop_exec_argument(path), expected) << path;
        // GLib reads the value back to the very same single argument.
        GKeyFile* file = g_key_file_new();
        std::string text = "[Desktop Entry]\nExec=" + expected + "\n";
        ASSERT_TRUE(
            g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr));
        gchar* value = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        gint argc = 0;
        gchar** argv = nullptr;
        ASSERT_TRUE(g_shell_parse_argv(value, &argc, &argv, nullptr)) << value;
        ASSERT_EQ(argc, 1);
        std::string parsed = argv[0];
        // Field codes are expanded by the launcher: "%%" is a literal "%".
        for (size_t at = parsed.find("%%"); at != std::string::npos; at = parsed.find("%%", at + 1))
            parsed.erase(at, 1);
        EXPECT_EQ(parsed, path);
        g_strfreev(argv);
        g_free(value);
        g_key_file_free(file);
    }
}

// A session starts the entry through GLib, which first looks the program up as written: a
// folder named "100%" must still start the program in it.
TEST(Autostart, AProgramInAFolderWithAPercentSignStarts) {
    const auto folder = std::filesystem::path(g_get_user_data_dir()) / "100% sure";
    std::filesystem::create_directories(folder);
    const auto program = folder / "starts";
    const auto marker = folder / "started";
    std::ofstream(program) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string text = "[Desktop Entry]\nType=Application\nName=t\nExec=" +
                             platform::gtk::desktop_exec_line(program.string()) + "\n";
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(
        g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(file);
    g_key_file_free(file);
    ASSERT_NE(info, nullptr) << text;
    GError* error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
        << (error ? error->message : "");
    if (error) g_error_free(error);
    g_object_unref(info);
    EXPECT_TRUE(spin_for([&] { return std::filesystem::exists(marker); }));
    // Without a "%" nothing changes: the program itself, quoted.
    EXPECT_EQ(platform::gtk::desktop_exec_line("/usr/bin/tandlet"), "\"/usr/bin/tandlet\"");
}

TEST(Autostart, EntryAppearsHonoursHiddenAndDisappears) {
    platform::gtk::XdgAutostart autostart;
    const auto entry = std::filesystem::path(g_get_user_config_dir()) / "autostart" /
                       "app.tandlet.Tandlet.desktop";
    ASSERT_EQ(*autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.enable().ok());
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_EQ(*autostart.is_enabled(), true);
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    EXPECT_EQ(std::string(exec), platform::gtk::desktop_exec_line(
                                     std::filesystem::read_symlink("/proc/self/exe").string()));
    g_free(exec);
    // The user hid the entry in the session settings: it no longer starts at login.
    g_key_file_set_boolean(file, "Desktop Entry", "Hidden", TRUE);
    ASSERT_TRUE(g_key_file_save_to_file(file, entry.c_str(), nullptr));
    g_key_file_free(file);
    EXPECT_EQ(*autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.disable().ok());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(*autostart.is_enabled(), false);
}

}  // namespace
}  // namespace tandlet::desktop_test
