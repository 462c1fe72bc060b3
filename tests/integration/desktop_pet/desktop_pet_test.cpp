// The desktop pet and the screen around it: monitors and work areas that change under it,
// and the preference that keeps it out of the way of fullscreen windows.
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
        auto inside = window::desktop_pet_inside_work_area(c.at, c.monitors);
        ASSERT_TRUE(inside) << c.name;
        EXPECT_EQ(inside->x, c.expected.x) << c.name;
        EXPECT_EQ(inside->y, c.expected.y) << c.name;
    }
    EXPECT_FALSE(window::desktop_pet_inside_work_area({0, 0}, {})) << "no monitors";
}

TEST(DesktopPetScreen, TheShownPetFollowsAScreenChange) {
    test_support::RecordingApp rec;
    auto& app = rec.app;
    app.set_monitors(
        {monitor("left", 0, 1920, 27, 1053, true), monitor("right", 1920, 1280, 0, 1080, false)});
    ASSERT_TRUE(window::show_native_desktop_pet(app).ok());
    app.drain_main_queue();
    ASSERT_TRUE(window::set_native_desktop_pet_position(app, 2900, 500).ok());
    app.drain_main_queue();
    app.set_monitors({monitor("left", 0, 1920, 27, 1053, true)});
    window::keep_desktop_pet_on_screen(app);
    app.drain_main_queue();
    EXPECT_EQ(app.pet().frame().x, 1800);
    EXPECT_EQ(window::desktop_pet_state(app).x.load(), 1800);
    EXPECT_EQ(window::desktop_pet_state(app).y.load(), 500);

    // A hidden pet is placed afresh when shown: nothing to do.
    ASSERT_TRUE(window::hide_native_desktop_pet(app).ok());
    app.drain_main_queue();
    ASSERT_TRUE(window::set_native_desktop_pet_position(app, 5000, 500).ok());
    app.drain_main_queue();
    window::keep_desktop_pet_on_screen(app);
    app.drain_main_queue();
    EXPECT_EQ(window::desktop_pet_state(app).x.load(), 5000);
}

class FullscreenPreference : public ::testing::Test {
  protected:
    test_support::RecordingApp rec;
    std::filesystem::path file = rec.dirs.path() / "config" / "settings.json";

    void write(const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::string read() {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Result<Json> request(const char* command, Json args = Json::object()) {
        return app::handle_page_request(rec.app, "settings", command, args);
    }
    static std::string settings_with(const std::string& value) {
        return R"({"focusMinutes":25,"shortBreakMinutes":5,"longBreakMinutes":15,)"
               R"("longBreakInterval":4,"displayMode":"desktop","petSpeed":50,"petOpacity":100,)"
               R"("notificationsEnabled":true,"zebra":1)" +
               (value.empty() ? "" : R"(,"desktopPetHidesForFullscreen":)" + value) + "}";
    }
};

TEST_F(FullscreenPreference, ReadsTheKeyAndRepairsAValueOfTheWrongType) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file
        bool expected;
        bool rewritten;
    };
    const Case cases[] = {
        {"no file", std::nullopt, true, false},
        {"no key", settings_with(""), true, false},
        {"false", settings_with("false"), false, false},
        {"true", settings_with("true"), true, false},
        {"a string", settings_with(R"("no")"), true, true},
        {"a number", settings_with("0"), true, true},
        {"null", settings_with("null"), true, true},
        {"not JSON", std::string("{"), true, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        if (c.file) write(*c.file);
        auto got = request("desktop_pet_fullscreen_get");
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
        EXPECT_EQ(*got, Json(c.expected)) << c.name;
        if (!c.file) {
            EXPECT_FALSE(std::filesystem::exists(file)) << c.name << ": reading writes nothing";
            continue;
        }
        if (!c.rewritten) {
            EXPECT_EQ(read(), *c.file) << c.name;
            continue;
        }
        const Json stored = Json::parse(read());
        EXPECT_EQ(stored["desktopPetHidesForFullscreen"], Json(true)) << c.name;
        EXPECT_EQ(stored["zebra"], Json(1)) << c.name << ": other keys kept";
        EXPECT_EQ(stored["displayMode"], Json("desktop")) << c.name;
    }
}

TEST_F(FullscreenPreference, ItsOwnCommandWritesItBesideTheSettingsWhichKeepTheirShape) {
    // No file yet: it becomes the default settings with the key, readable as settings.
    auto saved = request("desktop_pet_fullscreen_set", Json{{"hides", false}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, Json(false));
    EXPECT_EQ(*request("desktop_pet_fullscreen_get"), Json(false));
    auto settings = request("settings_get");
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(settings->size(), 13u) << "the settings record has its thirteen keys";
    EXPECT_FALSE(settings->contains("desktopPetHidesForFullscreen"));

    // A settings save keeps the key; the key's save keeps the settings and unknown keys.
    ASSERT_TRUE(request("settings_save", Json{{"settings", *settings}}).ok());
    EXPECT_EQ(*request("desktop_pet_fullscreen_get"), Json(false));
    write(settings_with("false"));
    ASSERT_TRUE(request("desktop_pet_fullscreen_set", Json{{"hides", true}}).ok());
    Json stored = Json::parse(read());
    EXPECT_EQ(stored["desktopPetHidesForFullscreen"], Json(true));
    EXPECT_EQ(stored["zebra"], Json(1));
    EXPECT_EQ(stored["displayMode"], Json("desktop"));

    // Arguments are checked like every command's.
    EXPECT_FALSE(request("desktop_pet_fullscreen_set", Json{{"hides", "yes"}}).ok());
    EXPECT_FALSE(request("desktop_pet_fullscreen_set").ok());
    EXPECT_EQ(*request("desktop_pet_fullscreen_get"), Json(true));
}

}  // namespace
