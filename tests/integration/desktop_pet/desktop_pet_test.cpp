// The desktop pet and the screen around it: monitors and work areas that change under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/page_requests.h"
#include "desktop_pet/desktop_pet.h"
#include "desktop_pet/fullscreen_preference.h"
#include "settings/settings_file.h"
#include "support/recording_app.h"

using namespace tandlet;
using platform::Monitor;

namespace {

// The top edge always sits at y 0 and the height is 1080, so work_y counts down from the top: 27
// with a work height of 1053 leaves room for a top panel. The work area shares the monitor's x and
// width, so panels at the sides cannot be described.
Monitor monitor(const char* name, int32_t x, uint32_t width, int32_t work_y, uint32_t work_height,
                bool primary) {
    Monitor m;
    m.name = name;
    m.position = {x, 0};
    m.size = {width, 1080};
    m.work_area = {{x, work_y}, {width, work_height}};
    m.primary = primary;
    return m;
}

TEST(DesktopPetScreen, AChangedScreenKeepsThePetInsideTheNearestWorkArea) {
    const Monitor left = monitor("left", 0, 1920, 27, 1053, true);
    const Monitor right = monitor("right", 1920, 1280, 0, 1080, false);
    struct Case {
        const char* name;
        platform::LogicalPosition at;  // top-left, screen points, y up from the main screen
        std::vector<Monitor> monitors;
        platform::LogicalPosition expected;
    };
    // The limits follow from a pet of 120 by 120 points held by its top-left corner. On the left
    // monitor x ends at 1920 - 120 = 1800. A work area that stops 1000 below the top has its lower
    // edge at 80 counted upwards, so the lowest y is 80 + 120 = 200.
    const Case cases[] = {
        {"inside: stays", {1788, 123}, {left, right}, {1788, 123}},
        {"on the right monitor, which went away", {2900, 500}, {left}, {1800, 500}},
        {"below a new bottom panel",
         {300, 100},
         {monitor("left", 0, 1920, 0, 1000, true)},
         {300, 200}},
        {"above the work area under a top panel", {300, 1080}, {left}, {300, 1053}},
        {"left of every monitor", {-500, 600}, {left, right}, {0, 600}},
        {"below the right monitor's work area",
         {2500, 50},
         {left, monitor("right", 1920, 1280, 300, 780, false)},
         {2500, 120}},
    };
    for (const Case& c : cases) {
        auto inside = desktop_pet::desktop_pet_inside_work_area(c.at, c.monitors);
        ASSERT_TRUE(inside) << c.name;
        EXPECT_EQ(inside->x, c.expected.x) << c.name;
        EXPECT_EQ(inside->y, c.expected.y) << c.name;
    }
    // With nothing to clamp to the result is empty, so callers have to test it before reading a
    // position.
    EXPECT_FALSE(desktop_pet::desktop_pet_inside_work_area({0, 0}, {})) << "no monitors";
}

TEST(DesktopPetScreen, TheShownPetFollowsAScreenChange) {
    test_support::RecordingApp rec;
    auto& app = rec.app;
    app.set_monitors(
        {monitor("left", 0, 1920, 27, 1053, true), monitor("right", 1920, 1280, 0, 1080, false)});
    ASSERT_TRUE(desktop_pet::show_desktop_pet(app).ok());
    app.drain_main_queue();
    ASSERT_TRUE(desktop_pet::set_desktop_pet_position(app, 2900, 500).ok());
    app.drain_main_queue();
    app.set_monitors({monitor("left", 0, 1920, 27, 1053, true)});
    // Changing the monitor list is one step and moving the pet another. The window's frame and the
    // shared state must both end at 1800, or later readers of the state would see the old place.
    desktop_pet::keep_desktop_pet_on_screen(app);
    app.drain_main_queue();
    EXPECT_EQ(app.pet().frame().x, 1800);
    EXPECT_EQ(desktop_pet::desktop_pet_state(app).x.load(), 1800);
    EXPECT_EQ(desktop_pet::desktop_pet_state(app).y.load(), 500);

    // A hidden pet is placed afresh when shown: nothing to do.
    ASSERT_TRUE(desktop_pet::hide_desktop_pet(app).ok());
    app.drain_main_queue();
    // x 5000 is far outside the single monitor, so a pet that was moved would end at 1800. Finding
    // 5000 unchanged shows that the hidden state was respected.
    ASSERT_TRUE(desktop_pet::set_desktop_pet_position(app, 5000, 500).ok());
    app.drain_main_queue();
    desktop_pet::keep_desktop_pet_on_screen(app);
    app.drain_main_queue();
    EXPECT_EQ(desktop_pet::desktop_pet_state(app).x.load(), 5000);
}

}  // namespace
