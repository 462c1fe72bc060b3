// The preference that keeps the desktop pet out of the way of fullscreen windows, read and
// written beside the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/page_requests.h"
#include "support/recording_app.h"

using namespace tandlet;

namespace {

// Sends page requests as the settings window and compares the answers with the file on disk, so
// both the reply and what was stored are checked.
class FullscreenPreference : public ::testing::Test {
  protected:
    test_support::RecordingApp rec;
    // Must stay below rec, because members are initialised in order of declaration and the path is
    // built from rec's directory.
    std::filesystem::path file = rec.dirs.path() / "config" / "settings.json";

    // Replaces the whole file. The stream is a temporary, so it is closed and flushed at the end
    // of the statement, before a request can read the file.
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
    // The value is raw JSON text, so a string needs its own quotes, as in "no" with them included.
    // An empty value leaves the key out. The zebra key is one the app does not know and serves to
    // show that unknown keys survive a rewrite.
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
    // The answer is true unless the file holds a proper false. A rewrite happens just for a key of
    // the wrong type. A missing key or text that does not parse also reads as true, but the file
    // is left as it was.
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
        // Clears what the case before left behind. A file that does not exist is no error here,
        // which the first pass relies on.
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
            // An untouched file is compared byte for byte. A repaired one is parsed first, since
            // its layout and key order may differ from the text written above.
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
    // The key lives in the same file but outside the settings record, so pages that read the
    // settings do not see it.
    EXPECT_FALSE(settings->contains("desktopPetHidesForFullscreen"));

    // A settings save keeps the key; the key's save keeps the settings and unknown keys.
    ASSERT_TRUE(request("settings_save", Json{{"settings", *settings}}).ok());
    // The record just saved lacked the key. Had the save replaced the file with that record alone,
    // this would read the default, true.
    EXPECT_EQ(*request("desktop_pet_fullscreen_get"), Json(false));
    // The file is changed behind the app's back, so the next command has to merge into what is on
    // disk now. Keys from an earlier read would lack zebra.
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
