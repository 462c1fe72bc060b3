/*
 * Drives the activity window's open and hide commands, through page requests or a direct call, and
 * checks their effect on that window and on the popover. Each test builds its own application, so
 * no window state carries over.
 */
#include <gtest/gtest.h>

#include "activity/activity.h"
#include "app/page_requests.h"
#include "app/window_table.h"
#include "support/recording_app.h"

using namespace tandlet;
using tandlet::test_support::RecordingApp;

namespace {

Status call(RecordingApp& r, const std::string& cmd) {
    auto result = app::handle_page_request(r.app, "popover", cmd, Json::object());
    if (!result) return std::move(result).take_error();
    // A success must carry JSON null; another value fails the test here, though the helper still
    // returns an ok status.
    EXPECT_EQ(*result, nullptr);
    return {};
}

TEST(ActivityWindow, OpenHidesThePopoverAndFocusesActivity) {
    RecordingApp r;
    ASSERT_TRUE(r.app.create_window(*app::window_spec("popover")).ok());
    ASSERT_TRUE(r.app.show_window("popover").ok());
    ASSERT_TRUE(r.app.focus_window("popover").ok());
    // Drops the events from preparing the popover, so that the empty check at the end covers only
    // the two commands.
    r.take_events();

    ASSERT_TRUE(call(r, "activity_open").ok());
    EXPECT_FALSE(r.app.windows().at("popover").visible);
    EXPECT_TRUE(r.app.windows().at("activity").visible);
    EXPECT_TRUE(r.app.windows().at("activity").focused);

    ASSERT_TRUE(call(r, "activity_hide").ok());
    EXPECT_FALSE(r.app.windows().at("activity").visible);
    EXPECT_TRUE(r.take_events().empty());
}

TEST(ActivityWindow, OpenWorksWithoutAPopoverAndFromTheTray) {
    RecordingApp r;
    ASSERT_FALSE(r.app.has_window("popover"));
    ASSERT_TRUE(activity::activity_open(r.app).ok());
    EXPECT_TRUE(r.app.windows().at("activity").visible);
    EXPECT_FALSE(r.app.has_window("popover")) << "no popover is created to be hidden";
}

TEST(ActivityWindow, MissingWindowIsReported) {
    RecordingApp r(/*run_setup=*/false);
    for (const char* cmd : {"activity_open", "activity_hide"}) {
        Status s = call(r, cmd);
        ASSERT_FALSE(s.ok()) << cmd;
        EXPECT_EQ(s.error(), "Activity window is unavailable") << cmd;
    }
}

}  // namespace
