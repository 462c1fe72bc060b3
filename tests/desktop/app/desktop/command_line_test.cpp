// The program's command line against the real program on the test display and private bus:
// one instance per session, the requests handed to it, what is answered without it, and the
// no-tray window that gives way to the icon when a tray host appears (see run-desktop-test).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <signal.h>
#include <sys/wait.h>

#include "app/desktop/command_line.h"
#include "bus_peer.h"
#include "common/identity.h"
#include "common/json.h"
#include "history/repository.h"
#include "history/sqlite.h"
#include "platform/gtk/display_route.h"
#include "program_runs.h"

namespace tandlet::desktop_test {
namespace {

namespace fs = std::filesystem;
using identity::kAppId;

fs::path user_dir(const char* variable) {
    return fs::path(g_getenv(variable)) / kAppId;
}

// Ids of the mapped windows titled exactly `title`.
std::vector<std::string> shown_windows(const std::string& title) {
    std::istringstream ids(shell("xdotool search --onlyvisible --name '^" + title + "$'"));
    std::vector<std::string> out;
    for (std::string id; ids >> id;) out.push_back(id);
    return out;
}

bool shown(const std::string& title) {
    return !shown_windows(title).empty();
}

// Whether the window asks the window manager for no title bar (Motif hints, decorations 0).
bool undecorated(const std::string& id) {
    std::string hints = shell("xprop -id " + id + " _MOTIF_WM_HINTS");
    std::smatch m;
    if (!std::regex_search(hints, m, std::regex(R"(= 0x[0-9a-f]+, 0x[0-9a-f]+, (0x[0-9a-f]+))")))
        return false;
    return std::stoul(m[1].str(), nullptr, 16) == 0;
}

bool skips_taskbar(const std::string& id) {
    return shell("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR") !=
           std::string::npos;
}

Json snapshot_of(const Finished& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    return Json::parse(run.out, nullptr, false);
}

void expect_not_started() {
    EXPECT_FALSE(name_on_bus(kAppId));
}

// ---- answered without a running instance ----

TEST(CommandLine, VersionAndHelpNeedNeitherDisplayNorBus) {
    const EnvChanges nothing = {{"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
    Finished version = run_program({"--version"}, nothing);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "Tandlet " + std::string(identity::kVersion) + "\n");
    EXPECT_EQ(version.err, "");

    Finished help = run_program({"--help"}, nothing);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.err, "");
    for (const char* option :
         {"--start", "--pause", "--resume", "--skip", "--reset", "--status", "--watch",
          "--settings", "--activity", "--quit", "--export-history=csv|json", "--from=YYYY-MM-DD",
          "--to=YYYY-MM-DD", "--version", "--help"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run_program({"-h"}, nothing).out, help.out);
}

TEST(CommandLine, HelpSpeaksTheProgramsLanguage) {
    const fs::path settings = user_dir("XDG_CONFIG_HOME") / "settings.json";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << R"({"language": "zh"})";
    Finished chosen = run_program({"--help"}, {{"LANGUAGE", "en"}, {"LANG", "C"}});
    EXPECT_NE(chosen.out.find("用法"), std::string::npos) << chosen.out;
    EXPECT_NE(chosen.out.find("开始计时"), std::string::npos);

    std::ofstream(settings) << R"({"language": "system"})";
    Finished english = run_program({"--help"}, {{"LANGUAGE", "de"}, {"LANG", "C"}});
    EXPECT_NE(english.out.find("Usage:"), std::string::npos) << english.out;
    std::stringstream kept;
    kept << std::ifstream(settings).rdbuf();
    EXPECT_EQ(kept.str(), R"({"language": "system"})") << "the help never writes the settings";
    fs::remove(settings);
}

TEST(CommandLine, TheSystemLanguageIsTheLocaleAsThePagesReadIt) {
    using app::desktop::CliLanguage;
    using settings::AppLanguage;
    struct Case {
        AppLanguage setting;
        const char* locale;
        CliLanguage language;
    };
    const std::vector<Case> cases = {
        {AppLanguage::Zh, "C", CliLanguage::Chinese},
        {AppLanguage::En, "zh_CN.UTF-8", CliLanguage::English},
        {AppLanguage::System, "zh_CN.UTF-8", CliLanguage::Chinese},
        {AppLanguage::System, "zh_TW", CliLanguage::Chinese},
        {AppLanguage::System, "de_DE.UTF-8", CliLanguage::English},
        {AppLanguage::System, "C", CliLanguage::English},
        {AppLanguage::System, nullptr, CliLanguage::English},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::desktop::cli_language(c.setting, c.locale), c.language)
            << (c.locale ? c.locale : "no locale");
}

TEST(CommandLine, BadInputEndsWithTwoAndOneClearLineAndStartsNothing) {
    struct Case {
        std::vector<std::string> args;
        bool usage;  // an unusable command line shows the usage line after the error
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, true},
        {{"stray"}, true},
        {{"--start", "--pause"}, true},
        {{"--from=2025-01-01"}, true},
        {{"--export-history"}, true},
        {{"--export-history=xml"}, false},
        {{"--export-history=csv", "--from=2025-02-30"}, false},
        {{"--export-history=json", "--to=tomorrow"}, false},
        {{"--export-history=csv", "--from=2025-03-02", "--to=2025-03-01"}, false},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const auto& a : c.args) what += a + " ";
        Finished run = run_program(c.args);
        EXPECT_EQ(run.status, 2) << what << run.err;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_EQ(run.err.rfind("tandlet: ", 0), 0u) << what << run.err;
        const auto lines = std::count(run.err.begin(), run.err.end(), '\n');
        EXPECT_EQ(lines, c.usage ? 2 : 1) << what << run.err;
        if (c.usage) {
            EXPECT_NE(run.err.find("Usage: tandlet [--start"), std::string::npos) << what;
        }
    }
    expect_not_started();
}

TEST(CommandLine, StatusWatchAndQuitNeverStartTheProgram) {
    for (const char* option : {"--status", "--watch", "--quit"}) {
        Finished run = run_program({option});
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_EQ(run.out, "") << option;
        EXPECT_EQ(run.err, "Tandlet is not running.\n") << option;
    }
    expect_not_started();
}

TEST(CommandLine, WaylandSessionsRunOnXWaylandUnlessTheUserChoseABackend) {
    using platform::gtk::DisplayRoute;
    struct Case {
        std::optional<std::string> wayland, backend, x;
        DisplayRoute route;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, ":0", DisplayRoute::AsIs},
        {"", std::nullopt, ":0", DisplayRoute::AsIs},
        {"wayland-0", std::nullopt, ":0", DisplayRoute::XWayland},
        {"wayland-0", "", ":1", DisplayRoute::XWayland},
        {"wayland-0", "wayland", ":0", DisplayRoute::AsIs},
        {"wayland-0", "x11", std::nullopt, DisplayRoute::AsIs},
        {"wayland-0", std::nullopt, std::nullopt, DisplayRoute::NativeWayland},
        {"wayland-0", std::nullopt, "", DisplayRoute::NativeWayland},
    };
    for (const auto& c : cases) {
        DisplayRoute route = platform::gtk::choose_display_route(c.wayland, c.backend, c.x);
        EXPECT_EQ(route, c.route) << c.wayland.value_or("-") << " " << c.backend.value_or("-")
                                  << " " << c.x.value_or("-");
        // Only a session without XWayland leaves something out, and says so.
        EXPECT_EQ(platform::gtk::display_route_notice(route).has_value(),
                  route == DisplayRoute::NativeWayland);
    }
}

// ---- the history export, beside a program that writes ----

TEST(CommandLine, ExportHistoryReadsWhileAWriterHoldsTheDatabase) {
    const fs::path database = user_dir("XDG_DATA_HOME") / "tandlet.sqlite3";
    fs::remove(database);
    Finished missing = run_program({"--export-history=csv"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "tandlet: no focus history at " + database.string() + "\n");
    EXPECT_FALSE(fs::exists(database)) << "the export creates nothing";

    fs::create_directories(database.parent_path());
    auto writer = history::Connection::open(database.string());
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->execute_batch(history::kSessionsSchema).ok());
    for (const char* started : {"2025-03-06T09:00:00+01:00", "2025-03-07T09:00:00+01:00"})
        ASSERT_TRUE(
            history::insert_completed_session(*writer, {started, "done, \"well\"", 1500}).ok());

    // The running program is in the middle of a write: the export waits for it and then sees
    // the new row.
    ASSERT_TRUE(writer->execute_batch("BEGIN EXCLUSIVE").ok());
    ASSERT_TRUE(
        history::insert_completed_session(*writer, {"2025-03-08T09:00:00+01:00", "x", 3000}).ok());
    RunningProgram exporter({"--export-history=csv", "--from=2025-03-07"});
    // Once it has the database open it meets the lock; only then does the write finish.
    const fs::path fds = fs::path("/proc") / exporter.pid() / "fd";
    spin_until([&] {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator(fds, ec))
            if (fs::read_symlink(fd.path(), ec) == database) return true;
        return !exporter.running();
    });
    EXPECT_TRUE(exporter.running()) << "it cannot have read past the lock";
    ASSERT_TRUE(writer->execute_batch("COMMIT").ok());
    std::string out;
    while (auto line = exporter.read_line()) out += *line + "\n";
    EXPECT_EQ(exporter.wait(), 0) << exporter.err();
    EXPECT_EQ(out,
              "id,started_at,ended_at,focus_date,duration_seconds,completed\r\n"
              "2,2025-03-07T09:00:00+01:00,\"done, \"\"well\"\"\",2025-03-07,1500,1\r\n"
              "3,2025-03-08T09:00:00+01:00,x,2025-03-08,3000,1\r\n");

    Finished json = run_program({"--export-history=json", "--to=2025-03-07"});
    EXPECT_EQ(json.status, 0) << json.err;
    Json rows = Json::parse(json.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["ended_at"], "done, \"well\"");
    expect_not_started();
}

// ---- one instance, and the requests handed to it ----

// A stand-in panel: the StatusNotifierWatcher that the program's icon registers with.
struct StandInPanel {
    BusPeer peer;
    std::vector<std::string> items;  // the bus names of the items, as a watcher takes them
    StandInPanel() {
        peer.serve("/StatusNotifierWatcher", kWatcherXml,
                   [this](const std::string&, GVariant* parameters, const std::string& sender) {
                       const char* item = nullptr;
                       g_variant_get(parameters, "(&s)", &item);
                       // An item registered by its object path is the caller's.
                       items.emplace_back(item[0] == '/' ? sender : std::string(item));
                       return static_cast<GVariant*>(nullptr);
                   });
    }
};

// The window's top left corner on the screen.
std::pair<int, int> window_position(const std::string& id) {
    std::smatch m;
    const std::string geometry = shell("xdotool getwindowgeometry " + id);
    if (!std::regex_search(geometry, m, std::regex(R"(Position: (-?\d+),(-?\d+))")))
        return {-1, -1};
    return {std::stoi(m[1].str()), std::stoi(m[2].str())};
}

TEST(OneInstance, TimerCommandsStartItAndLaterLaunchesHandTheirRequestsOver) {
    // No instance yet: the first timer command starts one, which carries it out.
    RunningProgram instance({"--start"});
    auto first = instance.read_line();
    ASSERT_TRUE(first) << instance.err();
    Json started = Json::parse(*first);
    EXPECT_EQ(started["phase"], "focus");
    EXPECT_TRUE(started["isRunning"].get<bool>());
    ASSERT_TRUE(spin_until([] { return name_on_bus(kAppId); }));

    // No tray host on this bus or screen: the timer is a normal window.
    ASSERT_TRUE(spin_until([] { return shown("Tandlet Timer"); })) << instance.err();
    const std::string window = shown_windows("Tandlet Timer").front();
    EXPECT_FALSE(undecorated(window));
    EXPECT_FALSE(skips_taskbar(window));
    EXPECT_NE(instance.err().find("tandlet: no tray host on this desktop"), std::string::npos)
        << instance.err();

    // A plain second launch hands over and ends at once, leaving one instance.
    Finished again = run_program({});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(shown_windows("Tandlet Timer").size(), 1u);
    EXPECT_TRUE(instance.running());

    Json status = snapshot_of(run_program({"--status"}));
    EXPECT_EQ(status["phase"], "focus");
    // Handing over needs the bus, not a display (a shortcut daemon, a terminal over ssh).
    const EnvChanges no_display = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    EXPECT_TRUE(snapshot_of(run_program({"--pause"}, no_display))["isPaused"].get<bool>());
    EXPECT_TRUE(snapshot_of(run_program({"--pause"}))["isPaused"].get<bool>());
    EXPECT_FALSE(snapshot_of(run_program({"--resume"}))["isPaused"].get<bool>());
    EXPECT_EQ(snapshot_of(run_program({"--skip"}))["phase"], "shortBreak");
    Json reset = snapshot_of(run_program({"--reset"}));
    EXPECT_EQ(reset["phase"], "idle");
    EXPECT_EQ(reset.dump(), snapshot_of(run_program({"--status"})).dump());

    // A status bar's stream: the state now, then a line at every change.
    RunningProgram watch({"--watch"});
    auto now = watch.read_line();
    ASSERT_TRUE(now) << watch.err();
    EXPECT_EQ(Json::parse(*now)["phase"], "idle");
    snapshot_of(run_program({"--start"}));
    auto next = watch.read_line();
    ASSERT_TRUE(next);
    EXPECT_EQ(Json::parse(*next)["phase"], "focus");
    EXPECT_TRUE(Json::parse(*next)["isRunning"].get<bool>());

    for (const auto& [option, title] : {std::pair{"--settings", "Tandlet Settings"},
                                        std::pair{"--activity", "Tandlet Activity"}}) {
        Finished opened = run_program({option});
        EXPECT_EQ(opened.status, 0) << option << opened.err;
        EXPECT_TRUE(spin_until([&] { return shown(title); })) << option;
    }

    // Quit ends the instance, and with it the watch.
    Finished quit = run_program({"--quit"});
    EXPECT_EQ(quit.status, 0) << quit.err;
    EXPECT_EQ(instance.wait(), 0) << instance.err();
    EXPECT_EQ(watch.wait(), 0) << watch.err();
    expect_not_started();
}

// A window manager that frames windows, as desktops do, for the length of a test.
class FramingWindowManager {
  public:
    FramingWindowManager() {
        const gchar* argv[] = {"openbox", "--sm-disable", nullptr};
        const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                       G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
        if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, flags, nullptr, nullptr,
                           &pid_, nullptr))
            return;
        running_ = spin_until([] {
            return shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                   std::string::npos;
        });
    }
    ~FramingWindowManager() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool running() const { return running_; }

  private:
    GPid pid_ = 0;
    bool running_ = false;
};

TEST(OneInstance, TheIconRegistersWhenATrayHostAppearsAndTheTimerGoesBackUnderIt) {
    // Framed as a normal window first, the timer must still open where it is put afterwards.
    FramingWindowManager wm;
    ASSERT_TRUE(wm.running());
    RunningProgram instance({});
    ASSERT_TRUE(spin_until([] { return shown("Tandlet Timer"); })) << instance.err();

    StandInPanel panel;
    ASSERT_TRUE(panel.peer.own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(spin_until([&] { return !panel.items.empty(); })) << instance.err();
    EXPECT_TRUE(spin_until([] { return !shown("Tandlet Timer"); }))
        << "the window gives way to the icon";

    // Now a launch opens the popover under the pointer, at the top of the screen, as after a
    // fresh start (not where the window was centred): no title bar, not in the taskbar.
    shell("xdotool mousemove 900 5");
    EXPECT_EQ(run_program({}).status, 0);
    ASSERT_TRUE(spin_until([] { return shown("Tandlet Timer"); }));
    const std::string popover = shown_windows("Tandlet Timer").front();
    EXPECT_TRUE(undecorated(popover));
    EXPECT_TRUE(skips_taskbar(popover));
    std::pair<int, int> at;
    EXPECT_TRUE(spin_until([&] {
        at = window_position(popover);
        return at == std::make_pair(900 - 320 / 2, 0);
    })) << at.first
        << "," << at.second;

    // The icon is the square pet; the countdown is its label.
    snapshot_of(run_program({"--start"}));
    const std::string item = panel.items.front();
    std::string label;
    ASSERT_TRUE(spin_until([&] {
        GVariant* value = sni_property(panel.peer, item, "XAyatanaLabel");
        label = value ? g_variant_get_string(value, nullptr) : "";
        if (value) g_variant_unref(value);
        return std::regex_match(label, std::regex(R"(\d\d:\d\d)"));
    })) << label;
    GVariant* guide = sni_property(panel.peer, item, "XAyatanaLabelGuide");
    ASSERT_TRUE(guide);
    EXPECT_STREQ(g_variant_get_string(guide, nullptr), "88:88");
    g_variant_unref(guide);
    GVariant* pixmaps = sni_property(panel.peer, item, "IconPixmap");
    ASSERT_TRUE(pixmaps && g_variant_n_children(pixmaps) >= 5);
    for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
        gint32 w = 0, h = 0;
        g_variant_get_child(pixmaps, i, "(ii@ay)", &w, &h, nullptr);
        EXPECT_EQ(w, h);
    }
    g_variant_unref(pixmaps);

    EXPECT_EQ(run_program({"--quit"}).status, 0);
    EXPECT_EQ(instance.wait(), 0) << instance.err();
}

}  // namespace
}  // namespace tandlet::desktop_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
