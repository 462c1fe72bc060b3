// Quiet focus through the in-memory desktop: Do Not Disturb while a focus period runs, music
// paused for the break, the chime where the notification server plays none, and their
// preferences.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "common/json.h"
#include "support/driver_fixture.h"

using namespace tandlet;

namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// Wraps a page command as a driver request that comes from the settings window; a command without
// arguments is sent with an empty object.
Json invoke(const std::string& cmd, const Json& args = Json::object()) {
    return {{"op", "invoke"}, {"window", "settings"}, {"cmd", cmd}, {"args", args}};
}

// The fixture holds one driver for a whole test, so cases looped over inside a test share its
// timer, switch and log. Requests go in as JSON and helpers build on ok(), which unwraps the
// answer.
struct QuietFocus : test_support::HeadlessDriverTest {
    // The driver may answer one request with several lines; the last one is taken as the reply.
    Json send(const Json& request) { return HeadlessDriverTest::send(request.dump()).back(); }
    // An error reply records a failure but does not stop the test: the caller then gets a null
    // value, and the expectations that follow may fail in turn.
    Json ok(const Json& request) {
        Json reply = send(request);
        EXPECT_TRUE(reply.contains("ok")) << request.dump() << " -> " << reply.dump();
        return reply.value("ok", Json());
    }
    // Reading the log does not empty it, so an expected list has to cover everything since the
    // driver started.
    Log log() { return ok({{"op", "desktopLog"}}).get<Log>(); }
    void timer(const char* cmd) { ok({{"op", "invoke"}, {"window", "popover"}, {"cmd", cmd}}); }
    // One-minute periods, so a focus period runs out in 60 ticks.
    void short_periods() {
        // The full record is read first and sent back with two fields changed, because
        // settings_save refuses a record with a field missing.
        Json s = ok(invoke("settings_get"));
        s["focusMinutes"] = 1;
        s["shortBreakMinutes"] = 1;
        ok(invoke("settings_save", {{"settings", s}}));
    }
    // Ends a period only after short_periods(): with the default 25 minutes, 60 ticks would use up
    // 60 of 1500 seconds.
    void run_out() { ok({{"op", "tick"}, {"count", 60}}); }
    void prefer(const Json& changes) { ok(invoke("quiet_focus_set", changes)); }
    // Exists while the switch is turned on by a focus period and holds the state to go back to,
    // for a next start to use if this run dies.
    fs::path restore_file() { return dir.path() / "data" / "quiet-focus-restore.json"; }
    fs::path settings_file() { return dir.path() / "config" / "settings.json"; }
};

// Each way a running focus period stops counting puts the switch back.
TEST_F(QuietFocus, DoNotDisturbIsOnWhileFocusRunsAndBackAfterEveryStop) {
    // The action receives the fixture as its argument, so the table's lambdas need no captures to
    // reach the helpers.
    struct Case {
        const char* what;
        std::function<void(QuietFocus&)> stop;
    };
    const std::vector<Case> cases = {
        {"pause", [](QuietFocus& t) { t.timer("timer_pause"); }},
        {"skip", [](QuietFocus& t) { t.timer("timer_skip"); }},
        {"reset", [](QuietFocus& t) { t.timer("timer_reset"); }},
        {"run out", [](QuietFocus& t) { t.run_out(); }},
        {"preference off",
         [](QuietFocus& t) {
             // Here the timer itself keeps running; giving up the preference in the middle of a
             // period must be enough to put the switch back.
             t.prefer({{"quietFocus", false}});
         }},
    };
    short_periods();
    // Declared outside the loop because the cases share one log: after the "skip" case it holds
    // on, off, on, off.
    Log expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefer({{"quietFocus", true}});
        // The previous case may have left the timer paused or already in the break. Without the
        // reset, the start below would not be sure to begin a focus period, and no "dnd on" would
        // follow.
        timer("timer_reset");
        timer("timer_start");
        expected.push_back("dnd on");
        EXPECT_TRUE(ok({{"op", "doNotDisturb"}})["on"]);
        EXPECT_TRUE(fs::exists(restore_file())) << "written before the switch is turned";
        c.stop(*this);
        expected.push_back("dnd off");
        // A period that runs out is the one case here that posts a notification, and the switch is
        // already back when it is posted. Swapping the two would change the order in the log.
        if (std::string(c.what) == "run out") expected.push_back("notify Focus complete");
        EXPECT_EQ(log(), expected);
        EXPECT_FALSE(ok({{"op", "doNotDisturb"}})["on"]);
        // A file that stayed behind would make the next start turn the switch again, although
        // there is nothing left to undo.
        EXPECT_FALSE(fs::exists(restore_file()));
    }
}

// Follows the switch through a pause, a resume and a whole break. Pause and resume give an off and
// a second on, the end of focus gives the second off, and the break adds nothing but its own
// notification.
TEST_F(QuietFocus, ResumedFocusIsQuietAgainAndBreaksAreNot) {
    short_periods();
    prefer({{"quietFocus", true}});
    timer("timer_start");
    timer("timer_pause");
    timer("timer_resume");
    // No tick passed before the pause, so the full minute is still to run and 60 ticks end it
    // exactly.
    run_out();             // into the break
    timer("timer_start");  // the break runs: not quiet
    run_out();
    EXPECT_EQ(log(), (Log{"dnd on", "dnd off", "dnd on", "dnd off", "notify Focus complete",
                          "notify Break complete"}));
}

TEST_F(QuietFocus, TurningItOnDuringFocusQuietsAtOnce) {
    // The preference is still off at this point, so the start leaves the log empty and the later
    // "dnd on" can come only from the change of preference.
    timer("timer_start");
    EXPECT_EQ(log(), Log{});
    prefer({{"quietFocus", true}});
    EXPECT_EQ(log(), Log{"dnd on"});
}

// A switch that is on already, missing or failing is left as it is; the timer goes on.
TEST_F(QuietFocus, SwitchThatIsOnMissingOrFailingIsLeftAlone) {
    // Each state is one where the app never turned the switch itself, so it has nothing to put
    // back when the timer stops.
    struct Case {
        const char* what;
        Json switch_state;
    };
    for (const Case& c : std::vector<Case>{
             {"on already", {{"on", true}}},
             {"no switch", {{"available", false}}},
             {"fails", {{"fails", true}}},
         }) {
        SCOPED_TRACE(c.what);
        Json request = c.switch_state;
        // The case's fields become a request once the op is added. The answer is the resulting
        // state, kept as the baseline for the comparison after the reset.
        request["op"] = "doNotDisturb";
        Json before = ok(request);
        prefer({{"quietFocus", true}});
        timer("timer_start");
        // Trouble with the switch must not keep the timer from starting.
        EXPECT_TRUE(
            ok({{"op", "invoke"}, {"window", "popover"}, {"cmd", "timer_get_state"}})["isRunning"]);
        // A stop normally turns the switch off. In the "on already" case that would undo the
        // user's own choice, so the state must still equal the baseline afterwards.
        timer("timer_reset");
        EXPECT_EQ(ok({{"op", "doNotDisturb"}}), before);
        EXPECT_EQ(log(), Log{});
        EXPECT_FALSE(fs::exists(restore_file()));
        // All three fields are set, since a case sends just one of them and the next case uses the
        // same driver.
        ok({{"op", "doNotDisturb"}, {"available", true}, {"on", false}, {"fails", false}});
    }
}

// Works without the fixture because the driver has to be destroyed in the middle of the test, to
// see what the end of the program does.
TEST(QuietFocusEnd, QuitPutsTheSwitchBack) {
    test_support::TempDir dir;
    auto driver = std::make_unique<headless::Driver>(dir.path() / "config", dir.path() / "data");
    ASSERT_TRUE(driver->start().ok());
    for (const Json& r : {invoke("quiet_focus_set", {{"quietFocus", true}}),
                          Json{{"op", "invoke"}, {"window", "popover"}, {"cmd", "timer_start"}},
                          Json{{"op", "menuEvent"}, {"id", "app-quit"}}})
        EXPECT_TRUE(Json::parse(driver->handle_line(r.dump()).back()).contains("ok"));
    EXPECT_EQ(driver->exit_code(), 0);
    // Fetched before the driver is destroyed and read again afterwards, so the log must be owned
    // jointly and not live inside the driver alone.
    auto log = driver->app().desktop_log();
    // The quit event sets the exit code but leaves the switch on; it goes back when the driver is
    // torn down.
    EXPECT_EQ(log->entries(), Log{"dnd on"});
    driver.reset();  // the program ends
    EXPECT_EQ(log->entries(), (Log{"dnd on", "dnd off"}));
    EXPECT_FALSE(fs::exists(dir.path() / "data" / "quiet-focus-restore.json"));
}

// A run that died in a quiet focus period left its restore file; the next start undoes it.
TEST(QuietFocusStart, UndoesWhatARunThatDiedLeftChanged) {
    // `file` is the raw text of the restore file, so a case can hold something that does not
    // parse.
    struct Case {
        const char* what;
        const char* file;
        bool switch_on_after;
        Log log;
    };
    // The switch is on before each start. Only the first text carries a usable `restoreTo`, whose
    // `on` is false, so that start logs "dnd off"; the other two leave the switch on and log
    // nothing. The file is gone in each case, so a bad one is not met again at the next start.
    for (const Case& c : std::vector<Case>{
             {"left on", R"({"restoreTo":{"on":false}})", false, {"dnd off"}},
             {"not JSON", "{", true, {}},
             {"nothing to restore", R"({"other":1})", true, {}},
         }) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        // No driver has run here yet, and an output stream does not create missing directories:
        // the write below would fail silently.
        fs::create_directories(dir.path() / "data");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the driver looks for it.
        std::ofstream(dir.path() / "data" / "quiet-focus-restore.json") << c.file;
        headless::Driver driver(dir.path() / "config", dir.path() / "data");
        // Must come before start(), which is where the restore file is acted on.
        driver.app().headless_do_not_disturb().set_state({.available = true, .on = true});
        ASSERT_TRUE(driver.start().ok());
        EXPECT_EQ(driver.app().headless_do_not_disturb().state().on, c.switch_on_after);
        EXPECT_EQ(driver.app().desktop_log()->entries(), c.log);
        EXPECT_FALSE(fs::exists(dir.path() / "data" / "quiet-focus-restore.json"));
    }
}

// Leaves out `fails`, which the driver reads back as false; a failing player has to be added to
// the list separately.
Json players(std::initializer_list<std::pair<const char*, const char*>> list) {
    Json out = Json::array();
    for (auto [name, status] : list) out.push_back({{"name", name}, {"status", status}});
    return out;
}

TEST_F(QuietFocus, MusicThatPlayedPausesForTheBreakAndOnlyThatResumes) {
    short_periods();
    prefer({{"pauseMusic", true}});
    ok({{"op", "mediaPlayers"},
        {"players", players({{"org.mpris.MediaPlayer2.a", "Playing"},
                             {"org.mpris.MediaPlayer2.b", "Paused"},
                             {"org.mpris.MediaPlayer2.c", "Stopped"},
                             {"org.mpris.MediaPlayer2.d", "Playing"}})}});
    timer("timer_start");
    EXPECT_EQ(log(), Log{}) << "nothing happens to music when focus starts";
    run_out();
    // Only a and d were playing. Both are paused before the notification is posted, while b and c
    // get no entry.
    EXPECT_EQ(log(), (Log{"pause org.mpris.MediaPlayer2.a", "pause org.mpris.MediaPlayer2.d",
                          "notify Focus complete"}));
    timer("timer_start");  // the break
    run_out();
    timer("timer_start");  // the next focus period
    // Without a `players` field the op just reports the list. Player b is still paused: it was so
    // before the break and is not the app's to start.
    EXPECT_EQ(ok({{"op", "mediaPlayers"}}),
              Json::parse(R"([{"name":"org.mpris.MediaPlayer2.a","status":"Playing","fails":false},
                 {"name":"org.mpris.MediaPlayer2.b","status":"Paused","fails":false},
                 {"name":"org.mpris.MediaPlayer2.c","status":"Stopped","fails":false},
                 {"name":"org.mpris.MediaPlayer2.d","status":"Playing","fails":false}])"));
    Log entries = log();
    // Only the tail is compared, as the log also holds the earlier pauses and the notifications of
    // both periods.
    EXPECT_EQ(Log(entries.end() - 2, entries.end()),
              (Log{"play org.mpris.MediaPlayer2.a", "play org.mpris.MediaPlayer2.d"}));
    timer("timer_pause");
    timer("timer_resume");
    // The players to resume are forgotten once played. Quiet focus is off in this test, so pausing
    // and resuming the timer adds no switch entries that would upset the count.
    EXPECT_EQ(log().size(), entries.size()) << "resumed once only";
}

// Players that vanish, fail or were changed by the user during the break are left alone;
// the others still pause and resume.
TEST_F(QuietFocus, PlayersThatVanishFailOrChangedAreLeftAlone) {
    short_periods();
    prefer({{"pauseMusic", true}});
    Json list = players({{"org.mpris.MediaPlayer2.gone", "Playing"},
                         {"org.mpris.MediaPlayer2.ok", "Playing"},
                         {"org.mpris.MediaPlayer2.stopped", "Playing"}});
    // This player has no status and fails when used; it must not keep the other three from being
    // paused.
    list.push_back({{"name", "org.mpris.MediaPlayer2.broken"}, {"fails", true}});
    ok({{"op", "mediaPlayers"}, {"players", list}});
    timer("timer_start");
    run_out();
    EXPECT_EQ(log(), (Log{"pause org.mpris.MediaPlayer2.gone", "pause org.mpris.MediaPlayer2.ok",
                          "pause org.mpris.MediaPlayer2.stopped", "notify Focus complete"}));
    // During the break one player goes away and the user stops another.
    list = players(
        {{"org.mpris.MediaPlayer2.ok", "Paused"}, {"org.mpris.MediaPlayer2.stopped", "Stopped"}});
    list.push_back({{"name", "org.mpris.MediaPlayer2.broken"}, {"fails", true}});
    // Replaces the whole list, which is how "gone" disappears. The "ok" player is still paused, as
    // the app left it, while "stopped" no longer is.
    ok({{"op", "mediaPlayers"}, {"players", list}});
    timer("timer_skip");   // past the break
    timer("timer_start");  // the next focus period
    Log entries = log();
    EXPECT_EQ(entries.back(), "play org.mpris.MediaPlayer2.ok");
    // Three players were paused but one is played: a player resumes only if it is still there and
    // still paused.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& e) { return e.starts_with("play"); }),
              1);
}

TEST_F(QuietFocus, ChimeOnlyWhereTheServerPlaysNoSoundAndSoundsAreOn) {
    // `posted_sound` follows `play_sounds` alone, whatever the server does. The "sound Glass"
    // entry needs sounds on and a server that plays none, which is true of the second case only.
    struct Case {
        const char* what;
        bool server_plays;
        bool play_sounds;
        const char* posted_sound;
        Log log;
    };
    for (const Case& c : std::vector<Case>{
             {"server plays it", true, true, "Glass", {"notify Focus complete"}},
             {"server plays none", false, true, "Glass", {"notify Focus complete", "sound Glass"}},
             {"sounds off", false, false, "", {"notify Focus complete"}},
             {"sounds off, server plays", true, false, "", {"notify Focus complete"}},
         }) {
        SCOPED_TRACE(c.what);
        test_support::TempDir fresh;
        // Each case gets a new driver in its own directories, so its log starts empty and
        // `posted[0]` is the notification of this run.
        headless::Driver d(fresh.path() / "config", fresh.path() / "data");
        ASSERT_TRUE(d.start().ok());
        // Returns the whole reply without checking it, so a refused setup step would show only in
        // the two expectations at the end.
        auto line = [&](const Json& r) { return Json::parse(d.handle_line(r.dump()).back()); };
        Json s = line(invoke("settings_get"))["ok"];
        s["focusMinutes"] = 1;
        line(invoke("settings_save", {{"settings", s}}));
        line(invoke("quiet_focus_set", {{"playSounds", c.play_sounds}}));
        line({{"op", "eventSound"}, {"serverPlaysSounds", c.server_plays}});
        line({{"op", "invoke"}, {"window", "popover"}, {"cmd", "timer_start"}});
        line({{"op", "tick"}, {"count", 60}});
        EXPECT_EQ(line({{"op", "notifications"}})["ok"]["posted"][0]["sound"], c.posted_sound);
        EXPECT_EQ(line({{"op", "desktopLog"}})["ok"].get<Log>(), c.log);
    }
}

// With the three preferences as they come, a focus period does what it did before them.
TEST_F(QuietFocus, DefaultsChangeNothingOfToday) {
    EXPECT_EQ(ok(invoke("quiet_focus_get")),
              Json::parse(R"({"quietFocus":false,"pauseMusic":false,"playSounds":true})"));
    short_periods();
    // A player is playing, so the log would show a pause if music were touched by default.
    ok({{"op", "mediaPlayers"}, {"players", players({{"org.mpris.MediaPlayer2.a", "Playing"}})}});
    timer("timer_start");
    run_out();
    EXPECT_EQ(log(), Log{"notify Focus complete"});
    EXPECT_EQ(ok({{"op", "notifications"}})["posted"][0]["sound"], "Glass");
    EXPECT_FALSE(fs::exists(restore_file()));
}

// Stored values of the wrong type read as the default and are repaired in the file; values
// that are sent wrong are refused and nothing is written.
TEST_F(QuietFocus, BadPreferenceValues) {
    const Json defaults =
        Json::parse(R"({"quietFocus":false,"pauseMusic":false,"playSounds":true})");
    fs::create_directories(settings_file().parent_path());
    for (const char* key : {"quietFocus", "pauseMusic", "playSounds"}) {
        // Numbers and null are among the bad values to show that nothing is converted: 1 does not
        // count as true, nor null as false.
        for (const Json& bad : {Json("yes"), Json(1), Json(nullptr), Json::array(), Json(0.5)}) {
            SCOPED_TRACE(std::string(key) + " = " + bad.dump());
            // Written anew for each value, so a repair made for the previous one cannot hide a
            // failure. The unknown key `extra` shows that a repair keeps what it does not know.
            Json file = Json::parse(R"({"focusMinutes":25,"shortBreakMinutes":5,
                "longBreakMinutes":15,"longBreakInterval":4,"displayMode":"menuBar",
                "petSpeed":50,"petOpacity":100,"notificationsEnabled":true,"extra":"kept"})");
            file[key] = bad;
            std::ofstream(settings_file()) << file.dump();
            // The read itself triggers the repair, so it has to come before the file is opened
            // again below.
            EXPECT_EQ(ok(invoke("quiet_focus_get")), defaults);
            std::ifstream in(settings_file());
            Json repaired = Json::parse(in);
            EXPECT_EQ(repaired[key], defaults[key]);
            EXPECT_EQ(repaired["extra"], "kept");

            // The raw text is kept, not parsed values, so even a rewrite with the same meaning but
            // another layout would be noticed.
            std::string before =
                (std::stringstream() << std::ifstream(settings_file()).rdbuf()).str();
            Json refused = send(invoke("quiet_focus_set", {{key, bad}}));
            // The value is quoted as JSON: for "yes" the message ends in `"yes"` with its quotes,
            // for null in `null`.
            EXPECT_EQ(refused["err"], "invalid value for " + std::string(key) + ": " + bad.dump());
            std::string after =
                (std::stringstream() << std::ifstream(settings_file()).rdbuf()).str();
            EXPECT_EQ(after, before);
        }
    }
    EXPECT_EQ(send(invoke("quiet_focus_set", {{"awayMinutes", 3}}))["err"],
              "unknown quiet focus preference awayMinutes");
    // The first preference is valid and the second is not, so values have to be checked before any
    // of them is stored.
    EXPECT_EQ(send(invoke("quiet_focus_set", {{"quietFocus", true}, {"pauseMusic", "no"}}))["err"],
              "invalid value for pauseMusic: \"no\"");
    EXPECT_EQ(ok(invoke("quiet_focus_get")), defaults) << "a set with one bad value writes none";
    // A set answers with all three preferences after the change, not just the one that was sent.
    EXPECT_EQ(ok(invoke("quiet_focus_set", {{"pauseMusic", true}})),
              Json::parse(R"({"quietFocus":false,"pauseMusic":true,"playSounds":true})"));
}

// A malformed driver request must be answered with an error naming the field, so that a mistake in
// a test does not pass as a silent no-op.
TEST_F(QuietFocus, DriverOpsRefuseBadFields) {
    EXPECT_EQ(send({{"op", "doNotDisturb"}, {"on", "yes"}})["err"],
              "field `on` must be true or false");
    EXPECT_EQ(send({{"op", "mediaPlayers"}, {"players", 3}})["err"],
              "field `players` must be an array");
    EXPECT_EQ(send({{"op", "mediaPlayers"}, {"players", {{{"status", "Playing"}}}}})["err"],
              "missing field `name`");
    EXPECT_EQ(
        send({{"op", "mediaPlayers"},
              {"players", {{{"name", "org.mpris.MediaPlayer2.a"}, {"status", "Loud"}}}}})["err"],
        "field `status` must be \"Playing\", \"Paused\" or \"Stopped\", not \"Loud\"");
    EXPECT_EQ(send({{"op", "eventSound"}, {"serverPlaysSounds", 1}})["err"],
              "field `serverPlaysSounds` must be true or false");
}

}  // namespace
