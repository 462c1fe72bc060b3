/*
 * Runs timer phases to their end on an in-memory app and checks what the user is told: the wording
 * for each new phase, the language, the settings switch and the handling of failures. The fixture
 * shortens the phases to a minute, and its helper starts the waiting phase, steps the timer until
 * it ends and returns what reached standard error. Posted notifications pile up in the notifier
 * for a whole test, so assertions depend on how many phases have already run. Settings reach the
 * timer code as a file, which has to be written before the phase end that should see it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "notifications/notify.h"
#include "settings/settings.h"
#include "support/recording_app.h"
#include "timer/timer_service.h"

using namespace tandlet;
using platform::headless::Permission;
using tandlet::test_support::RecordingApp;
namespace fs = std::filesystem;

namespace {

// The notifier is a reference into r.app, so r must stay declared before it: members are
// initialised in declaration order.
struct PhaseChangeNotifications : ::testing::Test {
    RecordingApp r;
    platform::headless::HeadlessNotifier& notifier = r.app.headless_notifier();

    void SetUp() override {
        // One-minute phases keep the runs short; the interval stays at 4.
        auto state = r.app.state<timer::TimerState>();
        // The three durations are in seconds; the last number is how many focus periods lead to a
        // long break.
        ASSERT_TRUE(timer::apply_timer_config_and_emit(r.app, *state, {60, 60, 60, 4}).ok());
        // Drops whatever the configuration emitted, so that tests look at events from their own
        // phases.
        r.take_events();
    }
    void write_settings(const std::string& text) {
        fs::path path = r.dirs.path() / "config" / "settings.json";
        fs::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // written before the next phase end reads it. Opening truncates, so a longer earlier file
        // leaves no tail.
        std::ofstream(path) << text;
    }
    // Starts the waiting phase and runs it out; the standard error written on the way.
    std::string run_phase() {
        auto state = r.app.state<timer::TimerState>();
        // A finished phase leaves the next one waiting, so each run needs its own start. EXPECT is
        // used because ASSERT returns without a value and cannot stand in a function that returns
        // a string.
        EXPECT_TRUE(timer::mutate_and_emit(r.app, *state, [](timer::TimerEngine& e) {
                        return e.start();
                    }).ok());
        testing::internal::CaptureStderr();
        // One step counts one second, with no clock moved here, so the sixtieth step ends a
        // 60-second phase. Longer durations in SetUp would leave the phase unfinished.
        for (int i = 0; i < 60; ++i) timer::timer_worker_step(r.app);
        return testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> posted_titles() {
        std::vector<std::string> titles;
        for (auto& n : notifier.posted()) titles.push_back(n.title);
        return titles;
    }
};

TEST(NotificationContent, DependsOnlyOnTheNewPhase) {
    using timer::TimerPhase;
    EXPECT_FALSE(notifications::notification_content(TimerPhase::Idle));
    struct Case {
        TimerPhase phase;
        const char* title;
        const char* body;
    };
    // The phase passed in is the one being entered, so ShortBreak carries the news that focus is
    // complete.
    for (auto c :
         {Case{TimerPhase::Focus, "Break complete", "Time to start the next focus session."},
          Case{TimerPhase::ShortBreak, "Focus complete", "Take a short break."},
          Case{TimerPhase::LongBreak, "Long break unlocked",
               "You finished a full focus cycle. Take a longer break."}}) {
        auto content = notifications::notification_content(c.phase);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->title, c.title);
        EXPECT_EQ(content->body, c.body);
    }
}

TEST_F(PhaseChangeNotifications, AFullCycleAsksEveryTimeAndPostsWithGlass) {
    // Eight runs are four focus periods, each followed by its break. The fourth focus period ends
    // in run 7 and meets the interval of 4, hence the long break title in seventh place and its
    // body at index 6.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(run_phase(), "") << i;
    EXPECT_EQ(posted_titles(),
              (std::vector<std::string>{"Focus complete", "Break complete", "Focus complete",
                                        "Break complete", "Focus complete", "Break complete",
                                        "Long break unlocked", "Break complete"}));
    // One request for each phase end: an earlier grant does not spare the next one.
    EXPECT_EQ(notifier.authorization_requests(), 8);
    for (auto& n : notifier.posted()) EXPECT_EQ(n.sound, "Glass");
    EXPECT_EQ(notifier.posted()[6].body, "You finished a full focus cycle. Take a longer break.");
}

TEST(NotificationContent, SpeaksChineseFromTheSameTable) {
    using timer::TimerPhase;
    EXPECT_FALSE(notifications::notification_content(TimerPhase::Idle, texts::TextLanguage::Zh));
    auto focus =
        notifications::notification_content(TimerPhase::ShortBreak, texts::TextLanguage::Zh);
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->title, "专注完成");
    auto long_break =
        notifications::notification_content(TimerPhase::LongBreak, texts::TextLanguage::Zh);
    ASSERT_TRUE(long_break);
    EXPECT_EQ(long_break->title, "长休息已解锁");
}

TEST_F(PhaseChangeNotifications, TextsFollowTheInterfaceLanguage) {
    // Twelve periods to the long break: every focus period here ends in a short one.
    auto state = r.app.state<timer::TimerState>();
    // The loop below ends four focus periods. With the interval of 4 the last one would unlock a
    // long break and its title would not match.
    ASSERT_TRUE(timer::apply_timer_config_and_emit(r.app, *state, {60, 60, 60, 12}).ok());
    struct Case {
        settings::AppLanguage language;
        const char* desktop;
        const char* title;
    };
    // The first two rows set the language against the desktop and the setting has to win; the
    // System rows follow the desktop.
    for (auto c : {Case{settings::AppLanguage::Zh, "en-US", "专注完成"},
                   Case{settings::AppLanguage::En, "zh-CN", "Focus complete"},
                   Case{settings::AppLanguage::System, "zh-CN", "专注完成"},
                   Case{settings::AppLanguage::System, "en-US", "Focus complete"}}) {
        auto s = settings::default_app_settings();
        s.language = c.language;
        write_settings(settings::to_json(s).dump());
        r.app.set_system_language(c.desktop);
        // Titles from earlier rows and their breaks are still in the notifier, so the check is for
        // one more than before.
        size_t before = notifier.posted().size();
        EXPECT_EQ(run_phase(), "");
        ASSERT_EQ(notifier.posted().size(), before + 1);
        EXPECT_EQ(notifier.posted().back().title, c.title)
            << settings::to_string(c.language) << " on " << c.desktop;
        run_phase();  // the break, back to a waiting focus period
    }
}

TEST_F(PhaseChangeNotifications, UnreadableSettingsNotifyInEnglishOnAChineseDesktop) {
    // "fr" is no language of the tables: the file does not read, and the text stays English.
    write_settings(R"({"focusMinutes":1,"shortBreakMinutes":1,"longBreakMinutes":1,)"
                   R"("longBreakInterval":4,"displayMode":"menuBar","petSpeed":50,)"
                   R"("petOpacity":100,"notificationsEnabled":true,"language":"fr"})");
    r.app.set_system_language("zh-CN");
    run_phase();
    ASSERT_EQ(notifier.posted().size(), 1u);
    EXPECT_EQ(notifier.posted()[0].title, "Focus complete");
    EXPECT_EQ(notifier.posted()[0].body, "Take a short break.");
}

TEST_F(PhaseChangeNotifications, FailuresGoToStandardErrorAndThePhaseStillChanges) {
    struct Case {
        Permission permission;
        const char* line;
    };
    for (auto c :
         {Case{Permission::Denied,
               "timer notification failed: Notification permission "
               "was denied\n"},
          Case{Permission::Error,
               "timer notification failed: Failed to request notification permission: "}}) {
        // The rows share one timer: the first ends a focus period, the second the break after it.
        notifier.set_permission(c.permission);
        std::string err = run_phase();
        // Searching backwards from position 0 can match only at the very start. The second row's
        // text stops before the reason, which is left unchecked.
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        auto names = r.take_event_names();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "timer:phase-changed");
    }
    EXPECT_TRUE(notifier.posted().empty());
}

TEST_F(PhaseChangeNotifications, NotificationsOffAsksNothingAndPostsNothing) {
    auto s = settings::default_app_settings();
    s.notifications_enabled = false;
    write_settings(settings::to_json(s).dump());
    EXPECT_EQ(run_phase(), "");
    // With the switch off, permission is not even requested.
    EXPECT_EQ(notifier.authorization_requests(), 0);
    EXPECT_TRUE(notifier.posted().empty());
    EXPECT_EQ(r.take_event_names().back(), "timer:phase-changed");
}

TEST_F(PhaseChangeNotifications, UnreadableSettingsStillNotify) {
    // The closing brace is left out, so the false inside does not count and the phase end notifies
    // as if notifications were on.
    write_settings("{\"notificationsEnabled\": false");
    std::string err = run_phase();
    EXPECT_EQ(err.rfind("failed to load notification settings: Failed to parse settings ", 0), 0u)
        << err;
    EXPECT_EQ(posted_titles(), std::vector<std::string>{"Focus complete"});
}

// The phase end reads the settings from their copy in memory: each outside edit between two
// phase ends is seen, nonsense included, as a fresh read of the file would see it.
TEST_F(PhaseChangeNotifications, OutsideEditsBetweenPhaseEndsAreSeen) {
    auto s = settings::default_app_settings();
    EXPECT_EQ(run_phase(), "");
    s.notifications_enabled = false;
    write_settings(settings::to_json(s).dump());
    EXPECT_EQ(run_phase(), "");
    write_settings("[1, 2");
    std::string err = run_phase();
    EXPECT_EQ(err.rfind("failed to load notification settings: Failed to parse settings ", 0), 0u)
        << err;
    s.notifications_enabled = true;
    write_settings(settings::to_json(s).dump());
    EXPECT_EQ(run_phase(), "");
    // focus ends (on), break ends (off), focus ends (unreadable: on), break ends (on)
    EXPECT_EQ(posted_titles(),
              (std::vector<std::string>{"Focus complete", "Focus complete", "Break complete"}));
}

TEST_F(PhaseChangeNotifications, SkippingNeverNotifies) {
    auto state = r.app.state<timer::TimerState>();
    // Start and skip share one mutation, so no second is counted in between. Three rounds leave a
    // focus period, a break and a focus period again, which covers both directions.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(timer::mutate_and_emit(r.app, *state, [](timer::TimerEngine& e) {
                        e.start();
                        return e.skip();
                    }).ok());
    EXPECT_EQ(notifier.authorization_requests(), 0);
    EXPECT_TRUE(notifier.posted().empty());
}

}  // namespace
