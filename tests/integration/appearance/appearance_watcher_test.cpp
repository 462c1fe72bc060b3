/*
 * Drives the appearance watcher one pass at a time against a recording app and checks what it
 * announces. The caller owns the last snapshot: a pass compares the current appearance with it,
 * updates it, and returns whether there was a change. The page command appearance_get reads the
 * same appearance but sends no event.
 */
#include <gtest/gtest.h>

#include "app/page_requests.h"
#include "appearance/appearance_watcher.h"
#include "support/recording_app.h"

using namespace tandlet;
using tandlet::test_support::RecordingApp;

namespace {

// The j delimiter is needed because the text itself contains a parenthesis followed by a quote,
// which would end a plain raw string.
const Json kSystemBlue = Json::parse(R"j({"accent":{"red":0,"green":122,"blue":255,"alpha":255,)j"
                                     R"j("cssRgb":"rgb(0 122 255)","hex":"#007AFF"},)j"
                                     R"j("theme":"system"})j");

TEST(AppearanceWatcher, AnnouncesFirstPassThenOnlyChanges) {
    RecordingApp r;
    // Drops what was recorded during set-up, so the counts below belong to the watcher's passes.
    r.take_events();
    std::optional<appearance::AppearanceSnapshot> last;

    ASSERT_TRUE(appearance::appearance_watcher_step(r.app, last));
    auto events = r.take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "appearance:changed");
    EXPECT_FALSE(events[0].target.has_value()) << "every window";
    EXPECT_EQ(events[0].payload, kSystemBlue);

    EXPECT_FALSE(appearance::appearance_watcher_step(r.app, last));
    EXPECT_TRUE(r.take_events().empty());

    // Components run from 0 to 1 and are rounded to bytes: 0.5 * 255 = 127.5 becomes 128, hex 80.
    r.app.set_accent(platform::AccentColor{1, 0.5, 0, 1});
    ASSERT_TRUE(appearance::appearance_watcher_step(r.app, last));
    events = r.take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload["accent"]["hex"], "#FF8000");
    EXPECT_FALSE(appearance::appearance_watcher_step(r.app, last));
}

// The snapshot is stored even though the send failed, so the second pass sees no difference and
// returns false.
TEST(AppearanceWatcher, FailedSendIsDroppedAndNotRetried) {
    RecordingApp r;
    std::optional<appearance::AppearanceSnapshot> last;
    r.app.set_emit_fails(true);
    EXPECT_TRUE(appearance::appearance_watcher_step(r.app, last));
    r.app.set_emit_fails(false);
    EXPECT_FALSE(appearance::appearance_watcher_step(r.app, last));
}

TEST(AppearanceGet, AnswersCurrentSnapshotAndFallsBackToDefaultAccent) {
    RecordingApp r;
    r.take_events();
    r.app.set_accent(platform::AccentColor{0.2, 0.4, 0.6, 1});
    auto result = app::handle_page_request(r.app, "pet", "appearance_get", Json::object());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ((*result)["accent"]["cssRgb"], "rgb(51 102 153)");
    EXPECT_EQ((*result)["theme"], "system");

    r.app.set_accent(std::nullopt);
    result = app::handle_page_request(r.app, "settings", "appearance_get", Json::object());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, kSystemBlue);
    EXPECT_TRUE(r.take_events().empty()) << "the command announces nothing";
}

}  // namespace
