/*
 * Drives the app through the headless driver's JSON lines and checks where the pet appears as the
 * display mode changes: on the desktop, in the notch shelf or in neither. A test starts the
 * driver, perhaps from a settings file already on disk, describes the main screen, saves settings
 * with a new mode, then looks at the events and window states that come back. The shelf needs both
 * notch mode on a notched screen and a ready request from its page, in either order. The screen
 * has to be described before notch mode is saved, because saving the same mode again does not
 * apply it again.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "desktop_pet/desktop_pet.h"
#include "display_mode/notch.h"
#include "driver.h"
#include "support/temp_dir.h"

using namespace tandlet;

namespace {

// A screen with a camera notch between two menu-bar strips, and one without.
constexpr const char* kNotchedScreen =
    R"({"op":"mainScreen","screen":{"frame":{"x":0,"y":0,"width":1800,"height":1118},)"
    R"("visibleFrame":{"x":0,"y":0,"width":1800,"height":1080},)"
    R"("safeAreaInsets":{"top":38,"left":0,"bottom":0,"right":0},)"
    R"("auxiliaryTopLeftArea":{"x":0,"y":1080,"width":800,"height":38},)"
    R"("auxiliaryTopRightArea":{"x":1000,"y":1080,"width":800,"height":38}}})";
// The visible frame is 32 points shorter than the screen, as with a menu bar, yet the top
// safe-area inset is 0. That inset decides the reason reported below, so a menu bar alone does not
// pass for a notch.
constexpr const char* kPlainScreen =
    R"({"op":"mainScreen","screen":{"frame":{"x":0,"y":0,"width":1920,"height":1080},)"
    R"("visibleFrame":{"x":0,"y":0,"width":1920,"height":1048},)"
    R"("safeAreaInsets":{"top":0,"left":0,"bottom":0,"right":0},)"
    R"("auxiliaryTopLeftArea":null}})";

// Doubled braces are fmt's escape for literal ones; the single pair inside the quotes takes the
// mode.
std::string settings_with(const std::string& mode) {
    return fmt::format(R"({{"focusMinutes":25,"shortBreakMinutes":5,"longBreakMinutes":15,)"
                       R"("longBreakInterval":4,"displayMode":"{}","petSpeed":50,"petOpacity":100,)"
                       R"("notificationsEnabled":true}})",
                       mode);
}

struct DisplayModeFixture : ::testing::Test {
    // Takes the pet down while the driver still exists. The result is dropped because a test may
    // end with no pet shown.
    void TearDown() override { (void)desktop_pet::hide_desktop_pet(driver.app()); }

    // The file must be in place before the driver starts, as the saved mode is applied during the
    // start. Without a mode no file is written and the app begins with its defaults.
    void start(const std::optional<std::string>& saved_mode = std::nullopt) {
        if (saved_mode) {
            std::filesystem::create_directories(dir.path() / "config");
            std::ofstream(dir.path() / "config" / "settings.json") << settings_with(*saved_mode);
        }
        ASSERT_TRUE(driver.start().ok());
    }
    // A line is answered by any events first and the reply last, so back() is the reply. The check
    // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    std::vector<Json> send(const std::string& line) {
        std::vector<Json> out;
        for (auto& l : driver.handle_line(line)) out.push_back(Json::parse(l));
        EXPECT_TRUE(out.back().contains("ok")) << line << " -> " << out.back().dump();
        return out;
    }
    // Events other than the timer's, from saving the settings with this mode.
    std::vector<Json> save(const std::string& mode) {
        std::vector<Json> events;
        for (
            auto& line : send(fmt::format(
                R"({{"op":"invoke","window":"settings","cmd":"settings_save","args":{{"settings":{}}}}})",
                settings_with(mode)))) {
            // The reply has no event key and is skipped as well, so an empty result means that the
            // mode change announced nothing of its own.
            if (line.contains("event") && line["event"] != "timer:tick" &&
                line["event"] != "settings:changed")
                events.push_back(line);
        }
        return events;
    }
    Json notch_ready() {
        return send(R"({"op":"invoke","window":"notch","cmd":"notch_window_ready"})").back()["ok"];
    }
    Json window(const char* label) { return send(R"({"op":"windows"})").back()["ok"][label]; }
    // The existence test comes first so that visible() is not asked of a pet that was never
    // created.
    bool desktop_pet_shown() { return driver.app().pet().exists() && driver.app().pet().visible(); }

    test_support::TempDir dir;
    // Declared after dir, whose paths it takes, and therefore destroyed before it.
    headless::Driver driver{dir.path() / "config", dir.path() / "data"};
};

TEST_F(DisplayModeFixture, SavedDesktopModeShowsThePetAtStart) {
    start("desktop");
    EXPECT_TRUE(desktop_pet::desktop_pet_state(driver.app()).visible);
    EXPECT_TRUE(desktop_pet_shown());
    // The desktop pet is separate from the window labelled pet, which stays hidden while the
    // desktop pet is shown.
    EXPECT_EQ(window("pet")["visible"], false);
    EXPECT_EQ(window("notch")["visible"], false);
}

TEST_F(DisplayModeFixture, SwitchingModesMovesThePetBetweenSurfaces) {
    start();
    // Without this line the failed switch below would give the reason screen-unavailable instead
    // of the missing safe area.
    send(kPlainScreen);
    EXPECT_TRUE(save("desktop").empty());
    EXPECT_TRUE(desktop_pet_shown());

    // No notch on this screen: the settings window alone hears of it, the pet stays in the tray.
    auto events = save("notch");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
              Json::parse(R"({"event":"notch:unavailable","target":"settings",)"
                          R"("payload":{"fallbackReason":"safe-area-top-not-detected"}})"));
    EXPECT_FALSE(desktop_pet_shown());
    EXPECT_EQ(window("notch")["visible"], false);
    // The same mode saved again is not re-applied.
    EXPECT_TRUE(save("notch").empty());

    EXPECT_TRUE(save("desktop").empty());
    EXPECT_TRUE(desktop_pet_shown());
    EXPECT_TRUE(save("menuBar").empty());
    EXPECT_FALSE(desktop_pet_shown());
    EXPECT_FALSE(desktop_pet::desktop_pet_state(driver.app()).visible);
}

TEST_F(DisplayModeFixture, NoMainScreenReportsScreenUnavailable) {
    start();
    // No mainScreen line was sent, so there is no screen to examine. That case has its own reason,
    // distinct from a screen without a notch.
    auto events = save("notch");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["payload"], Json({{"fallbackReason", "screen-unavailable"}}));
}

TEST_F(DisplayModeFixture, NotchShelfWaitsForItsPage) {
    start();
    send(kNotchedScreen);
    EXPECT_TRUE(save("notch").empty());
    Json notch = window("notch");
    EXPECT_EQ(notch["visible"], false) << "an empty shelf is never shown";
    // Width and x come from the gap between the two menu-bar strips: the left one ends at 800 and
    // the right one begins at 1000, which leaves 200. The y of 37 is one less than the inset of
    // 38.
    EXPECT_EQ(notch["size"], Json({{"width", 200.0}, {"height", 65.0}}));
    EXPECT_EQ(notch["position"], Json({{"x", 800}, {"y", 37}}));
    EXPECT_EQ(notch["alwaysOnTop"], true);

    EXPECT_EQ(notch_ready(), nullptr);
    EXPECT_EQ(window("notch")["visible"], true);
    EXPECT_EQ(window("notch")["focused"], false);

    // Leaving notch mode hides the shelf; a reloaded page reporting ready keeps it hidden.
    save("menuBar");
    EXPECT_EQ(window("notch")["visible"], false);
    notch_ready();
    EXPECT_EQ(window("notch")["visible"], false);
}

TEST_F(DisplayModeFixture, PageReadyFirstShowsTheShelfWithTheMode) {
    start("menuBar");
    send(kNotchedScreen);
    // Ready arrives while another mode is active. It is remembered without showing anything, so
    // the later switch needs no second ready request.
    notch_ready();
    EXPECT_EQ(window("notch")["visible"], false);
    save("notch");
    EXPECT_EQ(window("notch")["visible"], true);
}

TEST_F(DisplayModeFixture, NotchGeometryAnswersInEveryMode) {
    start("desktop");
    send(kNotchedScreen);
    // The frame is worked out from the current screen, not from the shelf's window, so desktop
    // mode gets the same numbers as notch mode. Once the screen is set to null, the next request
    // answers from that.
    Json g = send(R"({"op":"invoke","window":"settings","cmd":"notch_geometry"})").back()["ok"];
    EXPECT_EQ(g["hasNotch"], true);
    EXPECT_EQ(g["windowFrame"], Json::parse(R"({"x":800,"y":37,"width":200,"height":65})"));
    EXPECT_EQ(g["fallbackReason"], nullptr);
    send(R"({"op":"mainScreen","screen":null})");
    g = send(R"({"op":"invoke","window":"settings","cmd":"notch_geometry"})").back()["ok"];
    EXPECT_EQ(g["fallbackReason"], "screen-unavailable");
}

}  // namespace
