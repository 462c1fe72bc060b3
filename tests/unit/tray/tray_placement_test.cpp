/*
 * Checks where the tray popover opens and which monitor it opens on. The position tests pass
 * click, icon and monitor directly to the calculation. The lookup tests set monitors on a headless
 * app, where the click is tried first, then the near point, then the primary monitor; placement
 * builds on that lookup and on the window's size.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless_app.h"
#include "support/temp_dir.h"
#include "tray/tray_placement.h"

using namespace tandlet;
using platform::Monitor;
using platform::PhysicalPosition;

namespace {

// `work` is a position and a size, not two corners: {{0, 32}, {1920, 1048}} ends at row 1080.
Monitor monitor(int32_t x, int32_t y, uint32_t w, uint32_t h, platform::WorkArea work,
                double scale = 1.0, bool primary = false) {
    Monitor m;
    m.position = {x, y};
    m.size = {w, h};
    m.work_area = work;
    m.scale_factor = scale;
    m.primary = primary;
    return m;
}

// 1920 x 1080 with a 32-pixel panel at the top, and the same with the panel at the bottom.
const Monitor kTopPanel = monitor(0, 0, 1920, 1080, {{0, 32}, {1920, 1048}});
const Monitor kBottomPanel = monitor(0, 0, 1920, 1080, {{0, 0}, {1920, 1040}});

// Turns a position into a pair, which gtest can compare and print.
std::pair<int32_t, int32_t> xy(PhysicalPosition p) {
    return {p.x, p.y};
}

TEST(PopoverPosition, PlacesTheTopLeftCornerForTheClick) {
    const platform::PhysicalSize size{320, 365};
    struct Case {
        const char* name;
        platform::LogicalPosition click;
        platform::Rect icon;
        std::optional<Monitor> monitor;
        PhysicalPosition expected;
    };
    // Half the width is 160, so a click at 1000 gives 840, and 1000.5 gives 840.5, rounded to 841.
    // At the right edge x is 1920 - 320 = 1600. Opening upwards over the bottom panel gives y =
    // 1040 - 365 = 675. For the click at 50, left of the work area, the icon's centre is 312 and
    // too far away, so that centre is used: 312 - 160 = 152.
    const Case cases[] = {
        {"centred under the click, at the work area's top",
         {1000, 10},
         {988, 0, 24, 32},
         kTopPanel,
         {840, 32}},
        {"near the right edge: right edges meet",
         {1900, 10},
         {1888, 0, 24, 32},
         kTopPanel,
         {1600, 32}},
        {"near the left edge: left edges meet", {20, 10}, {8, 0, 24, 32}, kTopPanel, {0, 32}},
        {"half pixel rounds away from zero", {1000.5, 10}, {988, 0, 24, 32}, kTopPanel, {841, 32}},
        {"work area narrower than the popover: left edge wins",
         {100, 10},
         {88, 0, 24, 32},
         monitor(0, 0, 300, 800, {{0, 30}, {300, 770}}),
         {0, 30}},
        {"click in the lower half opens upwards",
         {1900, 1060},
         {1888, 1044, 24, 32},
         kBottomPanel,
         {1600, 675}},
        {"click at the middle row counts as lower half",
         {1000, 540},
         {988, 530, 24, 24},
         kTopPanel,
         {840, 1080 - 365}},
        {"click left of the work area: anchored on the near point",
         {50, 10},
         {300, 0, 24, 32},
         monitor(0, 0, 1920, 1080, {{100, 32}, {1820, 1048}}),
         {152, 32}},
        {"no monitor: under the icon, centred on the click",
         {500, 10},
         {488, 0, 24, 24},
         std::nullopt,
         {340, 24}},
        {"no monitor, click far from the icon: centred on the icon",
         {900, 10},
         {488, 0, 24, 24},
         std::nullopt,
         {340, 24}},
        // Past the ends of the coordinate range (a D-Bus peer can send any click) the position
        // stops at them; converting it was undefined.
        {"no monitor, at the ends of the range",
         {-2147483648.0, 2147483647.0},
         {-2147483648.0, 2147483647.0, 24, 24},
         std::nullopt,
         {INT32_MIN, INT32_MAX}},
        {"a monitor reaching past the range",
         {2147483647.0, 2147483647.0},
         {2147483647.0, 2147483647.0, 24, 24},
         monitor(0, INT32_MIN, UINT32_MAX, UINT32_MAX,
                 {{INT32_MAX, INT32_MAX}, {UINT32_MAX, UINT32_MAX}}),
         {INT32_MAX, INT32_MAX}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xy(tray::popover_position(c.click, c.icon, c.monitor, size)), xy(c.expected))
            << c.name;
}

TEST(PopoverPosition, NearPointToleranceGrowsWithTheIcon) {
    // A 40-pixel icon gives a tolerance of 160; a small one the minimum of 96.
    EXPECT_EQ(tray::tray_near_point({160, 20}, {-20, 0, 40, 40}).x, 160);
    // The icon spans -20 to 20, so its centre is 0. A click 160 away is still used; at 161 the
    // centre replaces it. Below, the centre is 12 and the last accepted click is 12 + 96 = 108.
    EXPECT_EQ(tray::tray_near_point({161, 20}, {-20, 0, 40, 40}).x, 0);
    EXPECT_EQ(tray::tray_near_point({108, 12}, {0, 0, 24, 24}).x, 108);
    EXPECT_EQ(tray::tray_near_point({109, 12}, {0, 0, 24, 24}).x, 12);
}

struct MonitorLookup : ::testing::Test {
    test_support::TempDir dir;
    platform::headless::HeadlessApp app{dir.path() / "c", dir.path() / "d"};
    Monitor left = monitor(0, 0, 1920, 1080, {{0, 32}, {1920, 1048}}, 1.0, true);
    // Starts where `left` ends, so x = 1920 already belongs to this monitor.
    Monitor right = monitor(1920, 0, 2560, 1440, {{1920, 0}, {2560, 1400}}, 2.0);
};

TEST_F(MonitorLookup, ClickThenNearPointThenPrimary) {
    app.set_monitors({left, right});
    EXPECT_EQ(tray::tray_click_monitor(app, {2000, 10}, {1990, 0, 24, 24})->position.x, 1920);
    // The click lies off every monitor, the icon's centre on the right one.
    EXPECT_EQ(tray::tray_click_monitor(app, {5000, -50}, {1990, 0, 24, 24})->position.x, 1920);
    // Click and icon are both off the monitors, which leaves the primary one.
    EXPECT_TRUE(tray::tray_click_monitor(app, {-500, -500}, {-520, -520, 24, 24})->primary);
    app.set_monitors({});
    EXPECT_FALSE(tray::tray_click_monitor(app, {10, 10}, {0, 0, 24, 24}));
}

TEST_F(MonitorLookup, SizeFallsBackToTheScaledDefaultWhenUnreadable) {
    // The default size of 320 x 365 doubles at scale 2. Centred on 4400 the popover would end at
    // 4720, past the work area's edge at 1920 + 2560 = 4480, so it moves left to 3840.
    app.set_monitors({left, right});
    // No such window: 640 x 730 at scale 2, its right edge on the work area's right edge.
    EXPECT_EQ(xy(tray::place_popover(app, "missing", {4400, 10}, {4390, 0, 24, 24})),
              xy({4480 - 640, 0}));
}

}  // namespace
