/*
 * Exercises the tray icon, its menu and the popover by sending JSON requests to a headless driver
 * and reading its answers. Clicks carry a position and an icon rectangle, monitors are described
 * by request, and time moves when a test sets the clock. That makes the time rules exact: clicks
 * close together, a focus loss right after showing, and a second click near the first. The final
 * test runs the driver as a separate program to see it quit.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "pet/pet.h"
#include "support/driver_fixture.h"
#include "tray/tray_popover.h"

using namespace tandlet;

namespace {

// Click and focus timing follows the monotonic clock, while the pet's happy time is counted on the
// wall clock, so the two start from clearly different values.
constexpr int64_t kStartMono = 5'000'000;
constexpr int64_t kStartWall = 1'700'000'000'000;

// A 1920 x 1080 monitor with a 32-pixel panel along the top.
constexpr const char* kTopPanelMonitor =
    R"({"op":"monitors","monitors":[{"name":"A","position":{"x":0,"y":0},)"
    R"("size":{"width":1920,"height":1080},"workArea":{"position":{"x":0,"y":32},)"
    R"("size":{"width":1920,"height":1048}},"scaleFactor":1,"primary":true}]})";

struct TrayFixture : test_support::HeadlessDriverTest {
    void SetUp() override {
        HeadlessDriverTest::SetUp();
        send(fmt::format(R"({{"op":"clock","wallMs":{},"monoMs":{}}})", kStartWall, kStartMono));
    }
    // A request may yield event lines first; the answer is the last one. If it is an error, the
    // failure is recorded and the result is null, because indexing the missing key creates it.
    Json ok(const std::string& line) {
        Json last = send(line).back();
        EXPECT_TRUE(last.contains("ok")) << line << " -> " << last.dump();
        return last["ok"];
    }
    // The icon rectangle is 24 wide and centred on x, but stays at the top of the screen (0 to 32)
    // whatever y is. A click at x 500 gets a rectangle from 488 to 512.
    void click(double x, double y, const char* button = "left", const char* state = "up",
               const char* kind = "click") {
        ok(fmt::format(R"({{"op":"trayEvent","button":"{}","state":"{}","kind":"{}",)"
                       R"("position":{{"x":{},"y":{}}},"rect":{{"x":{},"y":0,"width":24,)"
                       R"("height":32}}}})",
                       button, state, kind, x, y, x - 12));
    }
    // Counts from the fixture's start, not from the previous call, so a smaller value turns the
    // monotonic clock back. The wall clock stays where it was.
    void at(int64_t ms_after_start) {
        ok(fmt::format(R"({{"op":"clock","monoMs":{}}})", kStartMono + ms_after_start));
    }
    Json windows() { return ok(R"({"op":"windows"})"); }
    // False both before the popover is first created and while it exists but is hidden; tests that
    // care which look at windows() themselves.
    bool popover_visible() {
        Json w = windows();
        return w.contains("popover") && w["popover"]["visible"].get<bool>();
    }
};

TEST_F(TrayFixture, MenuIsInstalledInOrder) {
    Json tray = ok(R"({"op":"tray"})");
    EXPECT_EQ(tray["tooltip"], "Tandlet");
    EXPECT_EQ(tray["menu"], Json::parse(R"([
        {"id":"popover-open","label":"Open Timer"},
        {"id":"timer-start","label":"Start"},{"id":"timer-pause","label":"Pause"},
        {"id":"timer-reset","label":"Reset"},{"id":"timer-skip","label":"Skip"},
        {"separator":true},
        {"id":"activity-open","label":"Activity"},{"id":"settings-open","label":"Settings"},
        {"id":"app-quit","label":"Quit"}])"));
}

TEST_F(TrayFixture, FirstLeftClickCreatesAndShowsThePopoverUnderTheIcon) {
    ok(kTopPanelMonitor);
    EXPECT_FALSE(windows().contains("popover"));
    click(1900, 10);
    Json popover = windows()["popover"];
    EXPECT_EQ(popover["title"], "Tandlet Timer");
    EXPECT_EQ(popover["size"], Json({{"width", 320.0}, {"height", 365.0}}));
    EXPECT_EQ(popover["decorations"], false);
    EXPECT_EQ(popover["visible"], true);
    EXPECT_EQ(popover["focused"], true);
    // Centred on the click it would span 1740 to 2060, past the monitor's 1920, so it is moved
    // left to 1920 - 320 = 1600.
    EXPECT_EQ(popover["alwaysOnTop"], true);
    // Near the right edge: right edges meet; the top is the work area's top.
    EXPECT_EQ(popover["position"], Json({{"x", 1600}, {"y", 32}}));
    // The click cheers the pet for 1400 ms of wall time.
    EXPECT_EQ(pet::pet_mood(driver.app()).happy_until_ms.load(), uint64_t(kStartWall + 1400));
}

TEST_F(TrayFixture, OtherEventsNeitherShowNorCheer) {
    click(500, 10, "right");
    click(500, 10, "left", "down");
    click(500, 10, "left", "up", "doubleClick");
    click(500, 10, "middle");
    for (const char* kind : {"enter", "move", "leave"}) click(500, 10, "left", "up", kind);
    EXPECT_FALSE(windows().contains("popover"));
    EXPECT_EQ(pet::pet_mood(driver.app()).happy_until_ms.load(), 0u);
}

TEST_F(TrayFixture, ClicksUnder150MsApartAreOneClick) {
    ok(kTopPanelMonitor);
    click(1000, 10);
    at(100);
    click(1400, 10);  // far from the first: would close it if it counted
    EXPECT_TRUE(popover_visible());
    // The ignored click set no new reference: 200 ms after the first is a click again.
    at(200);
    // Had the click at 100 ms become the reference, this one would be 100 ms after it and ignored
    // too. Measured from the first click it is 200 ms, so it counts and hides the popover.
    click(1400, 10);
    EXPECT_FALSE(popover_visible());
}

TEST_F(TrayFixture, VisiblePopoverStaysForARecentNearbyClick) {
    struct Case {
        int64_t after_ms;
        double x;
        bool stays_open;
    };
    // The first case is both soon enough and near enough, 20 pixels away. The second is equally
    // near but too late, the third is early but 200 pixels away.
    for (auto c : {Case{1500, 1020, true}, Case{2500, 1020, false}, Case{1000, 1200, false}}) {
        // Each case starts without a click to debounce against.
        **tray::popover_state(driver.app()).last_tray_click_at.lock() = std::nullopt;
        // Turns the clock back from the previous case, which is why the remembered click has to be
        // cleared first.
        at(0);
        click(1000, 10);
        ASSERT_TRUE(popover_visible());
        at(c.after_ms);
        click(c.x, 10);
        EXPECT_EQ(popover_visible(), c.stays_open) << c.after_ms << " ms at x " << c.x;
        // Hides a popover that stayed open, so that the next case's first click shows it. It also
        // shows that the click which kept it open did not restart the short time in which focus
        // loss is ignored.
        if (popover_visible()) ok(R"({"op":"focusLost","label":"popover"})");
        ASSERT_FALSE(popover_visible());
    }
}

TEST_F(TrayFixture, FocusLossRightAfterShowingIsIgnored) {
    click(1000, 10);
    at(100);
    ok(R"({"op":"focusLost","label":"popover"})");
    EXPECT_TRUE(popover_visible());
    at(300);
    ok(R"({"op":"focusLost","label":"popover"})");
    EXPECT_FALSE(popover_visible());
    // Hidden, not closed: the next click shows the same window again.
    at(400);
    click(1000, 10);
    EXPECT_TRUE(popover_visible());
}

TEST_F(TrayFixture, PlacementCases) {
    struct Case {
        const char* name;
        const char* monitors;
        double click_x, click_y;
        Json position;
    };
    // Expected positions follow from the 320 x 365 popover. Without a monitor, x is 500 - 160 =
    // 340 and y is the icon's bottom, 32. With the panel at the bottom, y is 1040 - 365 = 675. At
    // scale 2 the width doubles to 640, so x is 3840 - 640 = 3200.
    const Case cases[] = {
        {"no monitor: top at the icon's bottom, centred on the click",
         R"([])",
         500,
         10,
         {{"x", 340}, {"y", 32}}},
        {"panel at the bottom: opens upwards from the work area's bottom",
         R"([{"name":"B","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},)"
         R"("workArea":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}},)"
         R"("scaleFactor":1,"primary":true}])",
         1900,
         1060,
         {{"x", 1600}, {"y", 675}}},
        {"scale 2: the popover is 640 physical pixels wide",
         R"([{"name":"H","position":{"x":0,"y":0},"size":{"width":3840,"height":2160},)"
         R"("workArea":{"position":{"x":0,"y":64},"size":{"width":3840,"height":2096}},)"
         R"("scaleFactor":2,"primary":true}])",
         3800,
         20,
         {{"x", 3200}, {"y", 64}}},
    };
    int64_t t = 0;
    for (const auto& c : cases) {
        ok(fmt::format(R"({{"op":"monitors","monitors":{}}})", c.monitors));
        // A full second between cases takes each click past the 150 ms rule and lets the focus
        // loss below hide the popover left by the case before, so every click places it anew.
        at(t += 1000);
        if (popover_visible()) ok(R"({"op":"focusLost","label":"popover"})");
        click(c.click_x, c.click_y);
        EXPECT_EQ(windows()["popover"]["position"], c.position) << c.name;
    }
}

TEST_F(TrayFixture, MenuRunsTimerActionsAndOpensWindows) {
    auto out = send(R"({"op":"menuEvent","id":"timer-start"})");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["event"], "timer:tick");
    EXPECT_EQ(out[0]["payload"]["isRunning"], true);
    EXPECT_EQ(out[1], Json({{"ok", nullptr}}));
    EXPECT_EQ(send(R"({"op":"menuEvent","id":"timer-pause"})")[0]["payload"]["isPaused"], true);
    EXPECT_EQ(send(R"({"op":"menuEvent","id":"timer-skip"})")[0]["payload"]["phase"], "shortBreak");
    EXPECT_EQ(send(R"({"op":"menuEvent","id":"timer-reset"})")[0]["payload"]["phase"], "idle");
    // An unknown id yields the answer alone, with no event before it.
    EXPECT_EQ(send(R"({"op":"menuEvent","id":"no-such-item"})").size(), 1u);

    click(1000, 10);
    ok(R"({"op":"menuEvent","id":"activity-open"})");
    Json w = windows();
    EXPECT_EQ(w["activity"]["visible"], true);
    // Opening another window from the menu hides the popover.
    EXPECT_EQ(w["popover"]["visible"], false);

    // Closing settings only hides it; the menu brings it back with focus.
    ok(R"({"op":"menuEvent","id":"settings-open"})");
    ok(R"({"op":"closeWindow","label":"settings"})");
    ASSERT_TRUE(windows().contains("settings"));
    EXPECT_EQ(windows()["settings"]["visible"], false);
    ok(R"({"op":"closeWindow","label":"activity"})");
    EXPECT_EQ(windows()["activity"]["visible"], false);
    ok(R"({"op":"menuEvent","id":"settings-open"})");
    EXPECT_EQ(windows()["settings"]["visible"], true);
    EXPECT_EQ(windows()["settings"]["focused"], true);
    // Both windows were closed along the way, and the driver must still be running.
    EXPECT_FALSE(driver.exit_code());
}

TEST_F(TrayFixture, OpenTimerShowsThePopoverUnderTheIconAndKeepsAShownOneOpen) {
    ok(kTopPanelMonitor);
    // No pointer to go by here: the top right of the work area, where panels keep icons.
    ok(R"({"op":"menuEvent","id":"popover-open"})");
    Json popover = windows()["popover"];
    EXPECT_EQ(popover["visible"], true);
    EXPECT_EQ(popover["focused"], true);
    EXPECT_EQ(popover["position"], Json({{"x", 1600}, {"y", 32}}));
    // Chosen again while it shows: it stays (the entry opens; it never closes).
    at(3000);
    // A second click on the icon this late would close the popover, as it does after 2500 ms, so
    // staying open is due to the menu entry and not to the recent-click rule.
    ok(R"({"op":"menuEvent","id":"popover-open"})");
    EXPECT_TRUE(popover_visible());
}

TEST_F(TrayFixture, BadTrayRequestsAreErrors) {
    EXPECT_EQ(send(R"({"op":"trayEvent","button":"left","state":"up","kind":"tap",)"
                   R"("position":{"x":1,"y":1},"rect":{"x":0,"y":0,"width":1,"height":1}})")
                  .back()["err"],
              "field `kind` has an unknown value `tap`");
    EXPECT_EQ(send(R"({"op":"trayEvent","button":"left","state":"up","kind":"click",)"
                   R"("position":{"x":1,"y":1}})")
                  .back()["err"],
              "missing field `rect`");
    // This monitor also lacks other fields, but the answer names a single one, with its parent in
    // front.
    EXPECT_EQ(send(R"({"op":"monitors","monitors":[{"position":{"x":0,"y":0}}]})").back()["err"],
              "missing field `monitor.size`");
    EXPECT_EQ(send(R"({"op":"menuEvent"})").back()["err"], "missing field `id`");
}

// Quit from the menu: the program answers, then ends with status 0.
TEST(TrayProgram, QuitEndsTheDriverAfterItsAnswer) {
    test_support::TempDir dir;
    // The tray request after the quit must get no answer, so the last line is the quit's own null
    // result, directly after the ready line.
    auto run = test_support::run_driver_program(
        dir, {R"({"op":"menuEvent","id":"app-quit"})", R"({"op":"tray"})"});
    ASSERT_EQ(run.status, 0);
    const auto& lines = run.lines;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], R"({"ok":"ready"})");
    EXPECT_EQ(lines.back(), R"({"ok":null})");
}

}  // namespace
