// What the running instance does with a command line handed over by a later launch, on the
// in-memory backend.
#include <gtest/gtest.h>

#include "app/instance_commands.h"
#include "app/setup.h"
#include "support/recording_app.h"
#include "tray/tray_popover.h"

using namespace tandlet;
using app::InstanceCommand;

namespace {

// Each test's application starts with fresh state, popover click records included.
struct InstanceCommands : ::testing::Test {
    test_support::RecordingApp recording;
    // Must stay below `recording`: members are initialised in the order of their declaration, and
    // this reference binds to a part of it.
    platform::headless::HeadlessApp& app = recording.app;

    // For commands that must succeed, since it expects status 0 and no error text; a test of a
    // failure calls run_instance_command itself. Empty output becomes a null Json, so commands
    // that print nothing can go through here too.
    Json run(InstanceCommand command) {
        app::InstanceReply reply = app::run_instance_command(app, command);
        EXPECT_EQ(reply.exit_status, 0) << reply.err;
        EXPECT_EQ(reply.err, "");
        EXPECT_EQ(reply.out.find('\n'), std::string::npos) << "one line: " << reply.out;
        return reply.out.empty() ? Json() : Json::parse(reply.out);
    }
    // Gives null for a label without a window, so a test asserts on the pointer before it reads
    // the state.
    const platform::headless::WindowState* window(const std::string& label) {
        auto it = app.windows().find(label);
        return it == app.windows().end() ? nullptr : &it->second;
    }
};

TEST_F(InstanceCommands, TimerCommandsAnswerTheSnapshotLineInItsOrderAndPublishAsCommandsDo) {
    recording.take_events();
    Json started = run(InstanceCommand::Start);
    // Compared as text because the order of the keys counts, not only their values. Nothing has
    // elapsed yet, so remaining and total are both 1500 seconds, 25 minutes.
    EXPECT_EQ(started.dump(), R"({"phase":"focus","remainingSeconds":1500,"totalSeconds":1500,)"
                              R"("completedFocusSessions":0,"isRunning":true,"isPaused":false})");
    EXPECT_EQ(recording.take_event_names(), std::vector<std::string>{"timer:tick"});

    EXPECT_TRUE(run(InstanceCommand::Pause)["isPaused"].get<bool>());
    EXPECT_TRUE(run(InstanceCommand::Pause)["isPaused"].get<bool>());  // pausing again succeeds
    EXPECT_FALSE(run(InstanceCommand::Resume)["isPaused"].get<bool>());
    // The steps share one timer, so their order matters: the skip leaves the focus started above
    // for a short break, and the reset takes that to idle.
    EXPECT_EQ(run(InstanceCommand::Skip)["phase"], "shortBreak");
    EXPECT_EQ(run(InstanceCommand::Reset)["phase"], "idle");
    recording.take_events();
    EXPECT_EQ(run(InstanceCommand::Status)["phase"], "idle");
    EXPECT_TRUE(recording.take_events().empty()) << "the status publishes nothing";
}

TEST_F(InstanceCommands, PausingAnIdleTimerIsANoOpThatSucceeds) {
    Json paused = run(InstanceCommand::Pause);
    EXPECT_EQ(paused["phase"], "idle");
    EXPECT_FALSE(paused["isRunning"].get<bool>());
}

TEST_F(InstanceCommands, AFailedCommandAnswersTheBackEndsErrorText) {
    app.set_emit_fails(true);
    app::InstanceReply reply = app::run_instance_command(app, InstanceCommand::Start);
    EXPECT_EQ(reply.exit_status, 1);
    EXPECT_EQ(reply.out, "");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(reply.err.rfind("Failed to emit timer event: ", 0), 0u) << reply.err;
}

TEST_F(InstanceCommands, WindowCommandsAndQuitDoWhatTheTrayMenuDoes) {
    run(InstanceCommand::Settings);
    ASSERT_TRUE(window("settings"));
    EXPECT_TRUE(window("settings")->visible);
    EXPECT_TRUE(window("settings")->focused);
    run(InstanceCommand::Activity);
    EXPECT_TRUE(window("activity")->visible);
    EXPECT_FALSE(app.exit_code());
    run(InstanceCommand::Quit);
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(InstanceCommands, APlainLaunchOpensThePopoverAtThePointerAndKeepsAnOpenOne) {
    app.set_monitors({{"A", {0, 0}, {1920, 1080}, {{0, 32}, {1920, 1048}}, 1.0, true}});
    // Centred on x = 1800, a popover 320 wide would run from 1640 to 1960, past the right edge at
    // 1920, so it moves left to 1600. The pointer's y of 10 lies above the work area, which begins
    // at 32.
    app::present_popover(app, {1800, 10});
    ASSERT_TRUE(window("popover"));
    EXPECT_TRUE(window("popover")->visible);
    EXPECT_TRUE(window("popover")->focused);
    // As a click there: centred on it, kept inside the work area, at its top.
    EXPECT_EQ(window("popover")->position.x, 1920 - 320);
    EXPECT_EQ(window("popover")->position.y, 32);
    // Much later another launch: still open (a tray click would close it).
    app.advance(10'000);
    // Centring on x = 100 would put the popover at the left edge, so an unchanged 1600 shows that
    // the second launch did not move it.
    app::present_popover(app, {100, 10});
    EXPECT_TRUE(window("popover")->visible);
    EXPECT_EQ(window("popover")->position.x, 1920 - 320);
}

TEST_F(InstanceCommands, AsANormalWindowThePopoverHidesOnCloseAndStaysOnFocusLoss) {
    ASSERT_TRUE(app::use_popover_as_window(app).ok());
    ASSERT_TRUE(window("popover"));
    ASSERT_TRUE(app.show_window("popover").ok());
    app.advance(5'000);
    ASSERT_TRUE(app.lose_focus("popover").ok());
    EXPECT_TRUE(window("popover")->visible) << "a normal window stays when it loses focus";
    ASSERT_TRUE(app.request_close("popover").ok());
    ASSERT_TRUE(window("popover")) << "closing hides it, for the next launch to show again";
    EXPECT_FALSE(window("popover")->visible);

    // Back under a tray icon: it hides when it loses focus again.
    app::use_popover_as_popover(app);
    ASSERT_TRUE(app.show_window("popover").ok());
    // The same wait as in the first half, so the mode alone decides whether losing focus hides the
    // popover.
    app.advance(5'000);
    ASSERT_TRUE(app.lose_focus("popover").ok());
    EXPECT_FALSE(window("popover")->visible);
}

}  // namespace
