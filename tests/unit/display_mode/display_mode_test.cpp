/*
 * Checks how applying a display mode, the notch page's ready report and the state of the windows
 * work together. Each test drives a RecordingApp, which stands in for the platform, and then looks
 * at window visibility, recorded events or the returned status. The notch window needs two
 * signals, the mode and the ready report.
 */
#include <gtest/gtest.h>

#include "desktop_pet/desktop_pet.h"
#include "display_mode/display_mode.h"
#include "display_mode/notch.h"
#include "support/recording_app.h"

using namespace tandlet;
using settings::DisplayMode;

namespace {

// The two strips leave a gap from x 800 to 1000. They start at y 1080 and are 38 high, reaching
// the frame's top edge at 1118.
platform::MainScreen notched_screen() {
    platform::MainScreen s;
    s.frame = {0, 0, 1800, 1118};
    s.visible_frame = {0, 0, 1800, 1080};
    s.safe_area_insets.top = 38;
    s.auxiliary_top_left_area = platform::Rect{0, 1080, 800, 38};
    s.auxiliary_top_right_area = platform::Rect{1000, 1080, 800, 38};
    return s;
}

struct DisplayModeFixture : ::testing::Test {
    // Drops whatever was recorded during construction, so a test sees only the events it causes
    // itself.
    void SetUp() override { (void)recorder.take_events(); }
    // Runs while the recorder still exists, as hiding the pet needs its app.
    void TearDown() override { (void)desktop_pet::hide_desktop_pet(recorder.app); }
    // at() throws for an unknown label, so a window that is gone fails the test and isn't taken
    // for a hidden one.
    bool visible(const std::string& label) { return recorder.app.windows().at(label).visible; }

    test_support::RecordingApp recorder;
};

TEST_F(DisplayModeFixture, FailedUnavailableNoticeIsTheError) {
    // No notched screen is set here, so the mode falls to the unavailable notice, and its failed
    // delivery becomes the returned error.
    recorder.app.set_emit_fails(true);
    Status applied = display_mode::apply_display_mode(recorder.app, DisplayMode::Notch);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), "Failed to emit notch unavailable event: event delivery failed");
}

TEST_F(DisplayModeFixture, NotchModeWithoutNotchWindowIsQuietSuccess) {
    ASSERT_TRUE(recorder.app.request_close("notch"));  // no close handler: the window is gone
    recorder.app.set_main_screen(notched_screen());
    EXPECT_TRUE(display_mode::apply_display_mode(recorder.app, DisplayMode::Notch));
    // With no window to show, the wish for visibility must not stay set; the ready report that
    // follows then succeeds without an event.
    EXPECT_FALSE(display_mode::notch_state(recorder.app).wants_visibility);
    EXPECT_TRUE(display_mode::notch_window_ready(recorder.app));
    EXPECT_TRUE(recorder.take_events().empty());
}

TEST_F(DisplayModeFixture, HideWindowTreatsAMissingWindowAsSuccess) {
    EXPECT_TRUE(display_mode::hide_window(recorder.app, "popover"));
    ASSERT_TRUE(recorder.app.show_window("settings"));
    EXPECT_TRUE(display_mode::hide_window(recorder.app, "settings"));
    EXPECT_FALSE(visible("settings"));
}

TEST_F(DisplayModeFixture, NotchShowsOnlyWhenReadyAndWanted) {
    recorder.app.set_main_screen(notched_screen());
    // Ready alone shows nothing.
    ASSERT_TRUE(display_mode::notch_window_ready(recorder.app));
    EXPECT_FALSE(visible("notch"));
    // The mode comes second and shows the shelf at once, never focused.
    ASSERT_TRUE(display_mode::apply_display_mode(recorder.app, DisplayMode::Notch));
    EXPECT_TRUE(visible("notch"));
    EXPECT_FALSE(recorder.app.windows().at("notch").focused);
    // Leaving notch mode: a page reporting ready again does not bring it back.
    ASSERT_TRUE(display_mode::apply_display_mode(recorder.app, DisplayMode::Tray));
    EXPECT_FALSE(visible("notch"));
    ASSERT_TRUE(display_mode::notch_window_ready(recorder.app));
    EXPECT_FALSE(visible("notch"));
}

}  // namespace
