/*
 * Checks the geometry computed for the notch shelf and its JSON record. A table feeds made-up
 * screens to notch_geometry_for and compares the window frame, the notch flag and the fallback
 * reason. The remaining tests cover the record for a missing screen and the order and content of
 * the serialised fields. Usable strips beside the notch set the shelf's place and width; otherwise
 * a 240 wide shelf is centred.
 */
#include <gtest/gtest.h>

#include <limits>

#include "display_mode/notch_geometry.h"

using namespace tandlet;
using display_mode::NotchGeometry;
using display_mode::ScreenFrame;

namespace {

// The visible frame loses 38 in height whatever safe_top is, so the two can be told apart in the
// results.
platform::MainScreen screen(platform::Rect frame, double safe_top,
                            std::optional<platform::Rect> left = std::nullopt,
                            std::optional<platform::Rect> right = std::nullopt) {
    platform::MainScreen s;
    s.frame = frame;
    s.visible_frame = {frame.x, frame.y, frame.width, frame.height - 38};
    s.safe_area_insets.top = safe_top;
    s.auxiliary_top_left_area = left;
    s.auxiliary_top_right_area = right;
    return s;
}

TEST(NotchGeometry, WindowFrameAndReasonPerScreen) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const platform::Rect notched{0, 0, 1800, 1118};
    struct Case {
        const char* name;
        platform::MainScreen screen;
        ScreenFrame window;
        bool has_notch;
        std::optional<std::string> reason;
    };
    // With usable strips the shelf fills the gap: x is the left strip's end, 800, and the width
    // 1000 - 800 = 200. Otherwise it is centred, as in (1512 - 240) / 2 = 636. The window overlaps
    // the notch by up to 1, so a safe top of 38 gives y 37 and height 65, while 0.5 gives y 0 and
    // height 64.5. On the 200 wide screen, centring would give -20, so x stays at the screen's
    // origin, 100, and the width remains 240.
    const Case cases[] = {
        {"strips either side of the notch",
         screen(notched, 38, platform::Rect{0, 1080, 800, 38}, platform::Rect{1000, 1080, 800, 38}),
         {800, 37, 200, 65},
         true,
         std::nullopt},
        {"no strips, safe top 38: centred shelf",
         screen({0, 0, 1512, 982}, 38),
         {636, 37, 240, 65},
         true,
         std::nullopt},
        {"no notch at all",
         screen({0, 0, 1920, 1080}, 0),
         {840, 0, 240, 64},
         false,
         "safe-area-top-not-detected"},
        {"strips found but no safe top",
         screen(notched, 0, platform::Rect{0, 1080, 800, 38}, platform::Rect{1000, 1080, 800, 38}),
         {800, 38, 200, 64},
         false,
         "safe-area-top-not-detected"},
        {"strips overlapping: not a notch",
         screen(notched, 38, platform::Rect{0, 1080, 1000, 38}, platform::Rect{900, 1080, 900, 38}),
         {780, 37, 240, 65},
         true,
         std::nullopt},
        {"gap as wide as the screen: not a notch",
         screen(notched, 38, platform::Rect{-900, 1080, 900, 38},
                platform::Rect{1800, 1080, 800, 38}),
         {780, 37, 240, 65},
         true,
         std::nullopt},
        {"strips below the screen's bottom: too tall",
         screen(notched, 38, platform::Rect{0, -10, 800, 38}, platform::Rect{1000, 1080, 800, 38}),
         {780, 37, 240, 65},
         true,
         std::nullopt},
        {"non-finite strip",
         screen(notched, 38, platform::Rect{nan, 1080, 800, 38},
                platform::Rect{1000, 1080, 800, 38}),
         {780, 37, 240, 65},
         true,
         std::nullopt},
        {"screen narrower than the shelf, offset origin",
         screen({100, 50, 200, 100}, 0),
         {100, 50, 240, 64},
         false,
         "safe-area-top-not-detected"},
        {"shallow safe top: the overlap shrinks with it",
         screen({0, 0, 1000, 800}, 0.5),
         {380, 0, 240, 64.5},
         true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        NotchGeometry g = display_mode::notch_geometry_for(c.screen);
        // Frames are compared exactly, without tolerance; the table's expected numbers are all
        // exactly representable as doubles.
        EXPECT_EQ(g.window_frame, c.window) << c.name;
        EXPECT_EQ(g.has_notch, c.has_notch) << c.name;
        EXPECT_EQ(g.fallback_reason, c.reason) << c.name;
        // The screen's frame is passed through unchanged, even when its strips are rejected.
        EXPECT_EQ(g.screen_frame, (ScreenFrame{c.screen.frame.x, c.screen.frame.y,
                                               c.screen.frame.width, c.screen.frame.height}))
            << c.name;
    }
}

TEST(NotchGeometry, NoMainScreenGivesTheUnavailableRecord) {
    Json j = display_mode::to_json(display_mode::notch_geometry_for(std::nullopt));
    // Comparing the dumped text also fixes the key order and that whole numbers are written as
    // doubles, such as 240.0. All three frames fall back to the shelf's own 240 x 64 size.
    EXPECT_EQ(j.dump(), R"({"hasNotch":false,)"
                        R"("screenFrame":{"x":0.0,"y":0.0,"width":240.0,"height":64.0},)"
                        R"("visibleFrame":{"x":0.0,"y":0.0,"width":240.0,"height":64.0},)"
                        R"("safeAreaInsets":{"top":0.0,"left":0.0,"bottom":0.0,"right":0.0},)"
                        R"("windowFrame":{"x":0.0,"y":0.0,"width":240.0,"height":64.0},)"
                        R"("fallbackReason":"screen-unavailable"})");
}

TEST(NotchGeometry, RecordCopiesTheScreenAndSerialisesInOrder) {
    platform::MainScreen s = screen({0, 0, 1800, 1118}, 38, platform::Rect{0, 1080, 800, 38},
                                    platform::Rect{1000, 1080, 800, 38});
    // Four different values, in the order top, left, bottom, right, so that two swapped insets
    // would show.
    s.safe_area_insets = {38, 1, 2, 3};
    Json j = display_mode::to_json(display_mode::notch_geometry_for(s));
    std::vector<std::string> keys;
    for (auto& [key, value] : j.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"hasNotch", "screenFrame", "visibleFrame",
                                              "safeAreaInsets", "windowFrame", "fallbackReason"}));
    // Compared as JSON values, where the integer 1800 equals the double 1800.0; the insets on the
    // next line are compared as text instead.
    EXPECT_EQ(j["visibleFrame"], Json::parse(R"({"x":0,"y":0,"width":1800,"height":1080})"));
    EXPECT_EQ(j["safeAreaInsets"].dump(), R"({"top":38.0,"left":1.0,"bottom":2.0,"right":3.0})");
    // With nothing to report the key stays in the record and holds null, so readers can count on
    // six keys.
    EXPECT_TRUE(j["fallbackReason"].is_null());
}

}  // namespace
