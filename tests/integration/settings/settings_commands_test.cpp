/*
 * Runs the settings commands through the page request handler and checks what each leaves behind.
 * A save checks and normalises the record, merges it into settings.json, then configures the
 * timer, which sends a tick, and last sends settings:changed; a failure stops the steps after it
 * but does not undo the write. The fixture's tests share a recording app whose events are taken
 * and compared. The start-up tests build an app by hand instead, since the file has to be there
 * before the setup hook reads it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/page_requests.h"
#include "app/window_table.h"
#include "desktop_pet/desktop_pet.h"
#include "settings/settings.h"
#include "support/recording_app.h"
#include "timer/timer_service.h"

using namespace tandlet;
using tandlet::test_support::RecordingApp;
namespace fs = std::filesystem;

namespace {

// Reads the exact bytes, for comparisons of whole files. A missing file gives an empty string, not
// an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replacing the value of an existing key leaves it in its place, so the record keeps the
// declaration order that the dump() comparisons rely on.
Json record(const Json& changes = Json::object()) {
    Json j = settings::to_json(settings::default_app_settings());
    for (auto& [k, v] : changes.items()) j[k] = v;
    return j;
}

struct SettingsCommands : ::testing::Test {
    RecordingApp r;
    // Built from `r`, so it must stay declared after it.
    fs::path path = r.dirs.path() / "config" / "settings.json";

    // Drops the events recorded while the app was set up, so a test sees only those it causes.
    void SetUp() override { r.take_events(); }
    Result<Json> call(const std::string& cmd, const Json& args = Json::object()) {
        return app::handle_page_request(r.app, "settings", cmd, args);
    }
    Result<Json> save(const Json& settings) {
        return call("settings_save", {{"settings", settings}});
    }
    // The configuration is returned by value, as the lock on the engine ends with this function.
    timer::TimerConfig timer_config() {
        auto engine = r.app.state<timer::TimerState>()->engine.lock();
        return (*engine)->config();
    }
    void write_file(const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(SettingsCommands, GetOnAFreshInstallationGivesTheDefaultsInDeclarationOrder) {
    auto got = call("settings_get");
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->dump(), record().dump());
    // Reading the defaults must not create the file.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(r.take_events().empty());
}

TEST_F(SettingsCommands, SaveNormalisesAndPropagatesToFileTimerAndWindows) {
    auto saved = save(record({{"focusMinutes", 0},
                              {"shortBreakMinutes", 90},
                              {"petSpecies", "whitePup"},
                              {"language", "zh"}}));
    ASSERT_TRUE(saved.ok()) << saved.error();
    // The 0 is raised to 1 and the 90 lowered to 60. "whitePup" is missing here because it comes
    // back as the default species.
    const Json expected =
        record({{"focusMinutes", 1}, {"shortBreakMinutes", 60}, {"language", "zh"}});
    EXPECT_EQ(saved->dump(), expected.dump());

    SortedJson file = SortedJson::parse(slurp(path));
    // The reply keeps declaration order while the file is sorted, so the expected record is
    // converted before its text is compared.
    EXPECT_EQ(slurp(path), SortedJson(expected).dump(2) + "\n") << "13 keys, ascending";
    EXPECT_EQ(file.size(), 13u);
    // Minutes become seconds: 1 gives 60, 60 gives 3600 and the default 15 gives 900. The interval
    // of 4 is a count and stays as it is.
    EXPECT_EQ(timer_config(), (timer::TimerConfig{60, 3600, 900, 4}));

    auto events = r.take_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "timer:tick");
    EXPECT_EQ(events[0].payload["totalSeconds"], 60);
    EXPECT_EQ(events[1].name, "settings:changed");
    // No target is set, so the event is not meant for a single window.
    EXPECT_FALSE(events[1].target.has_value());
    EXPECT_EQ(events[1].payload.dump(), expected.dump()) << "payload exactly as returned";

    auto got = call("settings_get");
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, expected);
}

TEST_F(SettingsCommands, SaveMergesIntoTheFileKeepingUnknownKeys) {
    // The stored 99 is out of range, but the save overwrites it and need not reject the file for
    // it.
    write_file(R"({"zzFuture": {"a": [1, 2]}, "aaOld": "x", "focusMinutes": 99})");
    ASSERT_TRUE(save(record({{"focusMinutes", 30}})).ok());
    SortedJson file = SortedJson::parse(slurp(path));
    EXPECT_EQ(file["zzFuture"], SortedJson::parse(R"({"a": [1, 2]})"));
    EXPECT_EQ(file["aaOld"], "x");
    EXPECT_EQ(file["focusMinutes"], 30);
    // The 13 keys of the record plus the two unknown ones.
    EXPECT_EQ(file.size(), 15u);
}

TEST_F(SettingsCommands, SaveOverAnInvalidFileReplacesItWithTheRecordAlone) {
    write_file("{ not json");
    auto saved = save(record({{"petSpeed", 70}}));
    ASSERT_TRUE(saved.ok()) << saved.error();
    // Comparing the whole text shows that nothing of the broken file was carried over.
    EXPECT_EQ(slurp(path), SortedJson(record({{"petSpeed", 70}})).dump(2) + "\n");
}

// Showing the desktop pet bumps its visibility generation, so each application is counted.
TEST_F(SettingsCommands, DisplayModeIsReappliedOnlyWhenItChanged) {
    auto applications = [this] {
        return desktop_pet::desktop_pet_state(r.app).visibility_generation.load();
    };
    // The counter is compared with its value at the start, so the test does not depend on what
    // setup did to it.
    const auto start = applications();
    ASSERT_TRUE(save(record({{"displayMode", "desktop"}})).ok()) << "fresh: previous is menuBar";
    EXPECT_EQ(applications(), start + 1);
    ASSERT_TRUE(save(record({{"displayMode", "desktop"}, {"petSpeed", 80}})).ok());
    EXPECT_EQ(applications(), start + 1) << "unchanged mode is left alone";
    EXPECT_EQ(r.take_event_names().back(), "settings:changed") << "the event is sent all the same";
    // With no readable previous mode there is nothing to compare with, so "desktop" is applied
    // again although it is already in effect.
    write_file("not json");
    ASSERT_TRUE(save(record({{"displayMode", "desktop"}})).ok());
    EXPECT_EQ(applications(), start + 2) << "an unreadable previous file counts as a change";
    ASSERT_TRUE(save(record()).ok());
    EXPECT_FALSE(desktop_pet::desktop_pet_state(r.app).visible.load()) << "back to the menu bar";
}

TEST_F(SettingsCommands, FailedWriteChangesNothingOthersSee) {
    fs::create_directories(path.parent_path());
    fs::create_directory(path);  // the rename cannot replace a directory
    auto saved = save(record({{"focusMinutes", 50}}));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().rfind("Failed to", 0), 0u) << saved.error();
    EXPECT_TRUE(r.take_events().empty()) << "no tick, no settings:changed";
    // The timer still has its defaults: it is configured after the write, and the write failed.
    EXPECT_EQ(timer_config(), timer::TimerConfig{});
    // The one entry is the directory standing in the place of settings.json.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()),
              1)
        << "no temporary file left";
}

TEST_F(SettingsCommands, ArgumentsBreakingTheFieldRulesFailBeforeAnything) {
    Json missing = record();
    missing.erase("notificationsEnabled");
    struct Case {
        Json args;
        std::string error;
    };
    // The messages are searched for a part, since the last two cases give just the stable piece of
    // the text. A focus time of -5 is refused while reading the argument, unlike the 0 that a save
    // raises to 1.
    for (const auto& c : {
             Case{{{"settings", missing}},
                  "invalid args `settings` for command `settings_save`: missing field "
                  "`notificationsEnabled`"},
             Case{{{"settings", record({{"focusMinutes", -5}})}},
                  "invalid args `settings` for command `settings_save`: "},
             Case{Json::object(), "settings"},
         }) {
        auto saved = call("settings_save", c.args);
        ASSERT_FALSE(saved.ok());
        EXPECT_NE(saved.error().find(c.error), std::string::npos) << saved.error();
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(r.take_events().empty());
}

// An error from a save does not mean that nothing was stored: the write comes before the events,
// so the 40 stays in the file.
TEST_F(SettingsCommands, FailedEventIsReportedAfterTheSaveIsDone) {
    r.app.set_emit_fails(true);
    auto saved = save(record({{"focusMinutes", 40}}));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Failed to emit timer event: event delivery failed")
        << "the timer's error stops the save after the write";
    EXPECT_EQ(SortedJson::parse(slurp(path))["focusMinutes"], 40);
}

TEST_F(SettingsCommands, OpenHidesThePopoverThenShowsAndFocusesSettings) {
    ASSERT_TRUE(r.app.create_window(*app::window_spec("popover")).ok());
    // Shown first, so that finding it hidden afterwards proves the command did it.
    ASSERT_TRUE(r.app.show_window("popover").ok());
    auto opened = call("settings_open");
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(*opened, Json(nullptr));
    EXPECT_FALSE(r.app.windows().at("popover").visible);
    EXPECT_TRUE(r.app.windows().at("settings").visible);
    EXPECT_TRUE(r.app.windows().at("settings").focused);
}

TEST(SettingsOpen, WithoutASettingsWindowTheErrorIsReportedAndThePopoverHidden) {
    // With false the app has no settings window, unlike the one in the fixture.
    RecordingApp r(false);
    ASSERT_TRUE(r.app.create_window(*app::window_spec("popover")).ok());
    ASSERT_TRUE(r.app.show_window("popover").ok());
    auto opened = app::handle_page_request(r.app, "popover", "settings_open", Json::object());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "Settings window is unavailable");
    // The popover is hidden before the settings window is looked up, so it is gone even though the
    // command fails.
    EXPECT_FALSE(r.app.windows().at("popover").visible);
}

// Saves race with readers: readers through the lock always get a valid record, and readers
// that bypass the lock (as another process would) never see a partial file.
TEST_F(SettingsCommands, ConcurrentReadersNeverSeeAPartialFile) {
    // The raw reader needs a file from its first pass: a missing one reads as empty text, which
    // does not parse and would count as bad.
    ASSERT_TRUE(save(record()).ok());
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    auto locked_reader = [&] {
        while (!done) {
            // Goes through the app's own loading; the range check would also catch a record that
            // parses but holds nonsense.
            auto s = settings::load_app_settings(r.app);
            if (!s.ok() || s->focus_minutes < 1 || s->focus_minutes > 60) bad++;
            reads++;
        }
    };
    auto raw_reader = [&] {
        while (!done) {
            // With exceptions turned off, a parse error gives a discarded value that can be
            // counted. An exception leaving the thread would end the whole test program.
            SortedJson j = SortedJson::parse(slurp(path), nullptr, false);
            if (j.is_discarded() || j.size() != 13 || !settings::settings_from_json(j).ok()) bad++;
            reads++;
        }
    };
    std::vector<std::thread> readers;
    readers.emplace_back(locked_reader);
    readers.emplace_back(locked_reader);
    readers.emplace_back(raw_reader);
    // The values 1 to 60 are all in range, so no save is altered by normalising.
    for (int i = 1; i <= 60; ++i) {
        auto saved = save(record({{"focusMinutes", i}, {"petSpecies", i % 2 ? "fox" : "pig"}}));
        ASSERT_TRUE(saved.ok()) << saved.error();
    }
    // The readers loop until this is set, so it has to come before the joins.
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
    // Without a single read, the zero bad results would prove nothing.
    EXPECT_GT(reads.load(), 0);
}

// Start-up reads the settings once: a corrupt file never stops it.
TEST(SettingsAtStartup, CorruptFileFallsBackToDefaultsWithOneLineOnStandardError) {
    test_support::TempDir dir;
    fs::create_directories(dir.path() / "config");
    std::ofstream(dir.path() / "config" / "settings.json") << "garbage";
    platform::headless::HeadlessApp a(dir.path() / "config", dir.path() / "data");
    app::register_managed_state(a);
    ASSERT_TRUE(app::create_start_windows(a).ok());
    // Capturing starts just before the setup hook, so the count of one line covers that call
    // alone.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app::run_setup_hook(a, {.start_workers = false}).ok());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("failed to load saved settings: Failed to parse settings ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    // The default of 25 minutes in seconds.
    EXPECT_EQ(timer::current_managed_timer_snapshot(a)->total_seconds, 1500u);
}

TEST(SettingsAtStartup, ValidSettingsConfigureTheTimerInSeconds) {
    test_support::TempDir dir;
    fs::create_directories(dir.path() / "config");
    std::ofstream(dir.path() / "config" / "settings.json") << record({{"focusMinutes", 50},
                                                                      {"shortBreakMinutes", 10},
                                                                      {"longBreakMinutes", 20},
                                                                      {"longBreakInterval", 3}})
                                                                  .dump();
    platform::headless::HeadlessApp a(dir.path() / "config", dir.path() / "data");
    std::vector<Json> ticks;
    // Added before the setup hook runs, since the first tick is sent from there.
    a.add_listener([&](const std::string& name, const Json& payload, const auto&) {
        if (name == "timer:tick") ticks.push_back(payload);
    });
    app::register_managed_state(a);
    ASSERT_TRUE(app::create_start_windows(a).ok());
    ASSERT_TRUE(app::run_setup_hook(a, {.start_workers = false}).ok());
    ASSERT_FALSE(ticks.empty());
    // The first tick already carries the stored 50 minutes, 50 * 60 = 3000, so no window is first
    // told the default of 1500.
    EXPECT_EQ(ticks[0]["totalSeconds"], 3000);
    EXPECT_EQ(ticks[0]["phase"], "idle");
    auto engine = a.state<timer::TimerState>()->engine.lock();
    EXPECT_EQ((*engine)->config(), (timer::TimerConfig{3000, 600, 1200, 3}));
}

}  // namespace
