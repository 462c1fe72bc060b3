// The away pause through the driver: the in-memory stand-ins say the user went idle, locked
// the screen, slept, and came back; the timer, the notification and the popover's line
// follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "history/history_export.h"
#include "history/store.h"
#include "support/driver_fixture.h"

using namespace tandlet;

namespace {

// Requests go through ok(), which adds their events to one shared list; notices() later filters
// and empties that list. A request that is expected to fail has to use send() directly, because
// ok() reports an error answer as a test failure.
struct AwayPause : test_support::HeadlessDriverTest {
    // The result of one request; its events are kept in `events`.
    Json ok(const std::string& line) {
        auto out = send(line);
        EXPECT_FALSE(out.empty());
        const Json result = out.back();
        // The answer is the last line; it is taken off so that only events are left to collect.
        out.pop_back();
        for (auto& e : out) events.push_back(e);
        // EXPECT and not ASSERT, since ASSERT needs a function returning void. After a failure the
        // caller gets a null value and the test goes on.
        EXPECT_TRUE(result.contains("ok")) << line << " -> " << result.dump();
        return result.contains("ok") ? result["ok"] : Json();
    }
    Json invoke(const std::string& cmd, const Json& args = Json::object()) {
        Json r{{"op", "invoke"}, {"window", "popover"}, {"cmd", cmd}, {"args", args}};
        return ok(r.dump());
    }
    // inactive_seconds is how long the user had already been without input when the change is
    // reported, not how long they will be away.
    Json presence(const std::string& change, int inactive_seconds = 0) {
        Json r{{"op", "presence"}, {"change", change}, {"inactiveSeconds", inactive_seconds}};
        return ok(r.dump());
    }
    Json state() { return invoke("timer_get_state"); }
    void tick(int count) { ok(Json{{"op", "tick"}, {"count", count}}.dump()); }
    // The minutes are widened before the multiplication; as a plain int the product would overflow
    // beyond 35,791 minutes.
    void advance_minutes(int minutes) {
        ok(Json{{"op", "advance"}, {"ms", int64_t(minutes) * 60'000}}.dump());
    }
    Json watch() { return ok(R"({"op":"presenceWatch"})"); }
    Json posted() { return ok(R"({"op":"notifications"})")["posted"]; }
    // The payloads of the away:notice events since the last call.
    std::vector<Json> notices() {
        std::vector<Json> found;
        for (const auto& e : events)
            if (e["event"] == "away:notice") found.push_back(e["payload"]);
        // Empties the whole list, not just the notices, so a bare call to notices() serves to
        // discard earlier events before the step under test.
        events.clear();
        return found;
    }
    std::filesystem::path settings_file() { return dir.path() / "config" / "settings.json"; }

    std::vector<Json> events;
};

// Walks one timer through rest, counting, paused, waiting break and counting break, asking after
// each step whether the desktop would be watched. The steps build on each other, so their order
// matters.
TEST_F(AwayPause, WatchesOnlyWhileAFocusPeriodCounts) {
    EXPECT_EQ(watch()["watching"], false) << "nothing watched at rest";
    invoke("timer_start");
    EXPECT_EQ(watch(), (Json{{"watching", true}, {"idleSeconds", 180}})) << "three minutes";
    invoke("timer_pause");
    EXPECT_EQ(watch()["watching"], false) << "a paused period";
    invoke("timer_resume");
    EXPECT_EQ(watch()["watching"], true);
    invoke("timer_skip");
    EXPECT_EQ(watch()["watching"], false) << "a waiting break";
    invoke("timer_start");
    EXPECT_EQ(watch()["watching"], false) << "a counting break";
    // The change is reported although nothing is being watched; it has to be turned away there
    // too, and the break keeps counting.
    EXPECT_EQ(presence("away", 600)["delivered"], false);
    EXPECT_EQ(state()["isRunning"], true) << "breaks are for stepping away";
    invoke("timer_reset");
    EXPECT_EQ(watch()["watching"], false);

    // The threshold follows the preference, also while a period counts.
    invoke("timer_start");
    // No restart of the period is needed: 10 minutes shows as 600 seconds at the next look.
    invoke("away_preferences_set", Json{{"awayMinutes", 10}});
    EXPECT_EQ(watch()["idleSeconds"], 600);
    invoke("away_preferences_set", Json{{"pauseWhenAway", false}});
    EXPECT_EQ(watch()["watching"], false) << "off: the timer as it always was";
    EXPECT_EQ(presence("away", 600)["delivered"], false);
    EXPECT_EQ(state()["isRunning"], true);
}

// The time given back is the inactive time, capped by what was counted since the last start or
// resume. The total stays at 1500 seconds; only the remainder grows.
TEST_F(AwayPause, PausesAndGivesBackWhatItCountedSinceTheUserWasLastActive) {
    struct Case {
        const char* name;
        int counted;       // seconds ticked before the user left
        bool pause_first;  // a pause and resume 50 seconds before the user left
        const char* change;
        int inactive;        // seconds without input when the desktop tells
        unsigned remaining;  // after the pause
    };
    // Traced: 600 counted and 180 idle leave 1500 - 600 + 180 = 1080. With 100 counted, 180 idle
    // would give 1580, so the cap returns just the 100 and leaves 1500. With 300 counted but 50 of
    // them since the resume, 50 come back and 1250 remain.
    const Case cases[] = {
        {"idle past the threshold", 600, false, "away", 180, 1500 - 600 + 180},
        {"lock at once", 300, false, "lock", 0, 1200},
        {"lock after some idle time", 300, false, "lock", 45, 1245},
        {"suspend", 300, false, "sleep", 60, 1260},
        {"never more than the period", 100, false, "away", 180, 1500},
        {"only since the last resume", 300, true, "away", 180, 1500 - 300 + 50},
    };
    for (const Case& c : cases) {
        invoke("timer_reset");
        invoke("timer_start");
        if (c.pause_first) {
            // With 300 counted this ticks 250 before the pause and 50 after it, so the 180 idle
            // seconds reach back past the resume.
            tick(c.counted - 50);
            invoke("timer_pause");
            invoke("timer_resume");
            tick(50);
        } else {
            tick(c.counted);
        }
        // Coming back at the end of a case posts a notification, so the list grows from case to
        // case and is compared with its size here instead of with zero.
        const size_t told = posted().size();
        EXPECT_EQ(presence(c.change, c.inactive)["delivered"], true) << c.name;
        const Json s = state();
        EXPECT_EQ(s["remainingSeconds"], c.remaining) << c.name;
        EXPECT_EQ(s["totalSeconds"], 1500) << c.name;
        EXPECT_EQ(s["isPaused"], true) << c.name;
        EXPECT_EQ(s["isRunning"], false) << c.name;
        EXPECT_EQ(s["phase"], "focus") << c.name;
        // Comparing the whole state after five ticks catches any field that moves, not just the
        // remaining time.
        tick(5);
        EXPECT_EQ(state(), s) << c.name << ": paused means paused";
        EXPECT_EQ(posted().size(), told) << c.name << ": nobody to tell yet";
        // Back (each way out of its way in), so the next case starts clean.
        for (const char* back : {"back", "unlock", "wake"}) presence(back);
        invoke("timer_reset");
    }
}

// Follows one absence to its end. 600 counted seconds less the 180 idle ones leave 1080 remaining,
// and the reported length adds the idle time before the pause to the time after it.
TEST_F(AwayPause, WhenTheUserIsBackTheyHearOfItAndResumeFromTheNotification) {
    invoke("timer_start");
    tick(600);
    presence("away", 180);
    advance_minutes(9);
    // Discards the events so far, so the comparison below sees just what the return sends.
    notices();
    EXPECT_EQ(presence("back")["delivered"], true);
    EXPECT_EQ(notices(), (std::vector<Json>{Json{{"minutes", 12}}})) << "3 idle + 9 away";
    EXPECT_EQ(invoke("away_notice_get"), (Json{{"minutes", 12}}));
    const Json n = posted();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0]["title"], "Focus paused");
    EXPECT_EQ(n[0]["body"], "Paused while you were away · 12 min");
    // The outer list has one entry per posted notification, and each entry lists that
    // notification's buttons. The index in the notificationAction request below points into the
    // same order.
    EXPECT_EQ(ok(R"({"op":"notificationActions"})"),
              Json::parse(R"([[{"id":"resume","label":"Resume"}]])"));
    EXPECT_EQ(watch()["watching"], false) << "back, and the period waits for the user";

    ok(R"({"op":"notificationAction","index":0,"action":"resume"})");
    EXPECT_EQ(state()["isRunning"], true);
    EXPECT_EQ(state()["remainingSeconds"], 1080);
    // A notice with null minutes tells the popover to take its line away; away_notice_get gives
    // the same null to a page that asks later.
    EXPECT_EQ(notices(), (std::vector<Json>{Json{{"minutes", nullptr}}})) << "the line goes";
    EXPECT_EQ(invoke("away_notice_get"), (Json{{"minutes", nullptr}}));
    EXPECT_EQ(watch()["watching"], true);
    EXPECT_FALSE(
        send(R"({"op":"notificationAction","index":0,"action":"resume"})").back().contains("ok"))
        << "one answer per notification";
}

// Idle, locked and asleep are separate reasons to be away, each ended by its own change: back,
// unlock or wake. The user counts as back when the last one ends. In the second case "back" at
// step 2 ends the idleness, but the lock still holds until step 3.
TEST_F(AwayPause, TheUserIsBackOnlyWhenNothingKeepsThemAway) {
    struct Case {
        const char* name;
        std::vector<const char*> steps;  // after a focus period counted 60 seconds
        size_t notified_after;           // the step after which the notification comes
    };
    const Case cases[] = {
        {"idle, then input", {"away", "back"}, 1},
        {"locked, idle, input at the lock screen, unlock", {"lock", "away", "back", "unlock"}, 3},
        {"asleep and locked, woken, unlocked", {"lock", "sleep", "wake", "unlock"}, 3},
        {"asleep, woken by the user", {"sleep", "wake"}, 1},
        {"unlock without a lock", {"lock", "unlock", "unlock"}, 1},
    };
    for (const Case& c : cases) {
        invoke("timer_reset");
        // Counted after the reset, so notifications from earlier cases are left out.
        const size_t before = posted().size();
        invoke("timer_start");
        tick(60);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            presence(c.steps[i]);
            const bool told = posted().size() > before;
            // Checked at each step, so a notification that comes too early fails as well as one
            // that comes too late.
            EXPECT_EQ(told, i >= c.notified_after) << c.name << " at " << c.steps[i];
        }
        // Changes after the return, such as the second unlock in the last case, must not post
        // another one.
        EXPECT_EQ(posted().size(), before + 1) << c.name << ": told once";
    }
}

// Sends each kind of change to a period the user paused. None is delivered, so no time is given
// back, and the return neither resumes the timer nor posts anything.
TEST_F(AwayPause, APeriodPausedByHandOrInABreakIsLeftAlone) {
    invoke("timer_start");
    tick(100);
    invoke("timer_pause");
    const Json paused = state();
    for (const char* change : {"away", "lock", "sleep", "wake", "unlock", "back"})
        EXPECT_EQ(presence(change, 300)["delivered"], false) << change;
    EXPECT_EQ(state(), paused);
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(invoke("away_notice_get")["minutes"], nullptr);
}

// 1080 seconds remain after the pause, so 1079 ticks must leave the period in focus and one more
// ends it. The timer ticked 600 + 1080 = 1680 times in all, yet the stored duration is the
// period's 1500.
TEST_F(AwayPause, ACompletedPeriodAfterTheResumeIsRecordedOnce) {
    invoke("timer_start");
    tick(600);
    presence("away", 180);
    presence("back");
    invoke("timer_resume");  // from the popover this time
    EXPECT_EQ(invoke("away_notice_get")["minutes"], nullptr) << "the user acted";
    tick(1079);
    EXPECT_EQ(state()["phase"], "focus");
    tick(1);
    EXPECT_EQ(state()["phase"], "shortBreak");
    EXPECT_EQ(state()["completedFocusSessions"], 1);

    // Reads the database file directly, so the row count covers what was really stored and not
    // just the timer's own tally of sessions.
    auto db = history::open_history_read_only(dir.path() / "data" / history::kDatabaseFileName);
    ASSERT_TRUE(db.ok()) << db.error();
    std::ostringstream out;
    ASSERT_TRUE(history::write_history(*db, history::ExportFormat::Json, {}, out).ok());
    const Json rows = Json::parse(out.str());
    ASSERT_EQ(rows.size(), 1u) << out.str();
    EXPECT_EQ(rows[0]["duration_seconds"], 1500) << "the period's length, as always";
}

// A lock followed at once by an unlock measures no time away, and the minutes are still 1. Each of
// the four actions then has to withdraw the line by itself.
TEST_F(AwayPause, AnyActionOnTheTimerEndsTheLine) {
    for (const char* action : {"timer_resume", "timer_start", "timer_skip", "timer_reset"}) {
        invoke("timer_reset");
        invoke("timer_start");
        tick(30);
        presence("lock");
        presence("unlock");
        ASSERT_EQ(invoke("away_notice_get")["minutes"], 1) << action << ": at least a minute";
        notices();
        invoke(action);
        EXPECT_EQ(notices(), (std::vector<Json>{Json{{"minutes", nullptr}}})) << action;
        // The notification of that pause no longer resumes anything.
        const size_t last = posted().size() - 1;
        // After timer_resume the period is counting, so an old Resume button would change nothing
        // visible. Pausing first means that a button which still worked would alter the state.
        invoke("timer_pause");
        const Json before = state();
        // The request is accepted because this notification has not been answered yet; it just has
        // no effect. Answering the same notification twice is an error instead, as the resume test
        // shows.
        ok(Json{{"op", "notificationAction"}, {"index", last}, {"action", "resume"}}.dump());
        EXPECT_EQ(state(), before) << action;
    }
}

// 180 idle seconds and two minutes away make the 5 in the text. The title, the body and the button
// label all have to be translated.
TEST_F(AwayPause, TheNotificationSpeaksTheInterfaceLanguage) {
    auto settings = invoke("settings_get");
    // settings_save takes the whole record, so the current one is fetched and a single field
    // changed.
    settings["language"] = "zh";
    invoke("settings_save", Json{{"settings", settings}});
    invoke("timer_start");
    tick(60);
    presence("away", 180);
    advance_minutes(2);
    presence("back");
    const Json n = posted();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0]["title"], "专注已暂停");
    EXPECT_EQ(n[0]["body"], "你离开时已暂停 · 5 分钟");
    EXPECT_EQ(ok(R"({"op":"notificationActions"})")[0][0]["label"], "继续");
}

TEST_F(AwayPause, WithNotificationsOffOnlyThePopoverSaysIt) {
    auto settings = invoke("settings_get");
    settings["notificationsEnabled"] = false;
    invoke("settings_save", Json{{"settings", settings}});
    invoke("timer_start");
    tick(60);
    presence("lock");
    presence("unlock");
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(invoke("away_notice_get")["minutes"], 1);
}

// Each case writes the file behind the program's back and then asks for the preferences; that one
// read both falls back to the defaults and repairs the file. The valid range is 1 to 30 whole
// minutes, and neither text nor 0 passes for a boolean.
TEST_F(AwayPause, PreferencesReadBadValuesAsDefaultsAndRepairTheFile) {
    struct Case {
        const char* name;
        const char* stored;  // the two keys as the file holds them, or "" for neither
        bool pause;
        int minutes;
        bool rewritten;
    };
    const Case cases[] = {
        {"missing", "", true, 3, false},
        {"good", R"("pauseWhenAway":false,"awayMinutes":30)", false, 30, false},
        {"lowest", R"("pauseWhenAway":true,"awayMinutes":1)", true, 1, false},
        {"zero minutes", R"("awayMinutes":0)", true, 3, true},
        {"too many minutes", R"("awayMinutes":31)", true, 3, true},
        {"negative", R"("awayMinutes":-5)", true, 3, true},
        {"fraction", R"("awayMinutes":2.5)", true, 3, true},
        {"minutes as text", R"("awayMinutes":"5")", true, 3, true},
        {"pause as text", R"("pauseWhenAway":"no")", true, 3, true},
        {"pause as number", R"("pauseWhenAway":0)", true, 3, true},
        {"null", R"("pauseWhenAway":null,"awayMinutes":null)", true, 3, true},
    };
    for (const Case& c : cases) {
        // The comma goes in only when there are keys to follow it, so the "missing" case is still
        // valid JSON. The unknown key zebra shows whether a repair keeps what it does not know.
        const std::string text = std::string(R"({"focusMinutes":25,"zebra":1)") +
                                 (*c.stored ? "," : "") + c.stored + "}";
        std::filesystem::create_directories(settings_file().parent_path());
        std::ofstream(settings_file()) << text;
        EXPECT_EQ(invoke("away_preferences_get"),
                  (Json{{"pauseWhenAway", c.pause}, {"awayMinutes", c.minutes}}))
            << c.name;
        std::stringstream now;
        now << std::ifstream(settings_file()).rdbuf();
        // A byte comparison, since a file rewritten with equal values would still differ in its
        // layout.
        if (!c.rewritten) {
            EXPECT_EQ(now.str(), text) << c.name << ": left as it was";
            continue;
        }
        const Json stored = Json::parse(now.str());
        EXPECT_EQ(stored["zebra"], 1) << c.name << ": other keys kept";
        // A repair may store the default or leave the key out; both read back the same, so both
        // are accepted.
        if (stored.contains("awayMinutes")) {
            EXPECT_EQ(stored["awayMinutes"], 3) << c.name;
        }
        if (stored.contains("pauseWhenAway")) {
            EXPECT_EQ(stored["pauseWhenAway"], true) << c.name;
        }
    }
}

TEST_F(AwayPause, TheSetCommandRefusesBadValuesAndWritesNothing) {
    // Neither value is a default, so a refused request that reset or partly stored something would
    // show in the final read.
    invoke("away_preferences_set", Json{{"pauseWhenAway", false}, {"awayMinutes", 7}});
    const Json refused[] = {
        Json::object(),
        Json{{"awayMinutes", 0}},
        Json{{"awayMinutes", 31}},
        Json{{"awayMinutes", "5"}},
        Json{{"awayMinutes", 4.5}},
        Json{{"pauseWhenAway", "no"}},
        Json{{"pauseWhenAway", true}, {"awayMinutes", 99}},
    };
    // The last entry pairs a good pauseWhenAway with minutes out of range. The good half must not
    // be stored either, so both values have to be checked before anything is written.
    for (const Json& args : refused) {
        Json r{{"op", "invoke"},
               {"window", "settings"},
               {"cmd", "away_preferences_set"},
               {"args", args}};
        EXPECT_TRUE(send(r.dump()).back().contains("err")) << args.dump();
    }
    EXPECT_EQ(invoke("away_preferences_get"), (Json{{"pauseWhenAway", false}, {"awayMinutes", 7}}));
    // A key that is left out keeps its stored value, though leaving out both is refused above.
    EXPECT_EQ(invoke("away_preferences_set", Json{{"awayMinutes", 12}}),
              (Json{{"pauseWhenAway", false}, {"awayMinutes", 12}}))
        << "either alone";
    auto settings = invoke("settings_get");
    // The away preferences have commands of their own; a key added to the settings_get answer
    // would change this count.
    EXPECT_EQ(settings.size(), 13u) << "the settings record keeps its shape";
}

// No notification has been posted in this test, so the well-formed answer to index 0 fails for
// want of one; the others fail on a missing or bad field.
TEST_F(AwayPause, DriverRequestsAreChecked) {
    for (const char* bad : {
             R"({"op":"presence"})",
             R"({"op":"presence","change":"gone"})",
             R"({"op":"presence","change":"away","inactiveSeconds":-1})",
             R"({"op":"presence","change":"away","inactiveSeconds":1.5})",
             R"({"op":"notificationAction","index":0,"action":"resume"})",
             R"({"op":"notificationAction","action":"resume"})",
         })
        EXPECT_TRUE(send(bad).back().contains("err")) << bad;
}

}  // namespace
