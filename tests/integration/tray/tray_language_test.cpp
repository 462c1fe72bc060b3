// The tray speaks the interface language: from the saved settings at start, and again at once
// after a save changes the language. Window titles stay the same in every language.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/page_requests.h"
#include "app/setup.h"
#include "settings/settings.h"
#include "support/recording_app.h"

using namespace tandlet;
using tandlet::test_support::RecordingApp;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kEnglish = {"Open Timer", "Start",    "Pause",    "Reset",
                                           "Skip",       "Activity", "Settings", "Quit"};
const std::vector<std::string> kChinese = {"打开计时器", "开始", "暂停", "重置",
                                           "跳过",       "活动", "设置", "退出"};

Json settings_with_language(const char* language) {
    Json settings = settings::to_json(settings::default_app_settings());
    settings["language"] = language;
    return settings;
}

// A back end started on a desktop in `desktop`, its settings file holding `file` (none when
// null).
std::unique_ptr<RecordingApp> started(const Json& file, const std::string& desktop) {
    auto r = std::make_unique<RecordingApp>(false);
    if (!file.is_null()) {
        fs::path path = r->dirs.path() / "config" / "settings.json";
        fs::create_directories(path.parent_path());
        std::ofstream(path) << file.dump();
    }
    r->app.set_system_language(desktop);
    EXPECT_TRUE(app::create_start_windows(r->app).ok());
    testing::internal::CaptureStderr();  // an unreadable file is reported there
    EXPECT_TRUE(app::run_setup_hook(r->app, {.start_workers = false}).ok());
    testing::internal::GetCapturedStderr();
    r->app.drain_main_queue();
    return r;
}

std::vector<std::string> labels(const RecordingApp& r) {
    std::vector<std::string> out;
    for (const auto& item : r.app.tray().menu)
        if (!item.separator) out.push_back(item.label);
    return out;
}

void save_language(RecordingApp& r, const char* language) {
    auto saved = app::handle_page_request(r.app, "settings", "settings_save",
                                          Json{{"settings", settings_with_language(language)}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    r.app.drain_main_queue();
}

TEST(TrayLanguage, StartsInTheSavedLanguageOrTheDesktopsForSystem) {
    struct Case {
        Json file;
        const char* desktop;
        const std::vector<std::string>& menu;
    };
    const Case cases[] = {
        {settings_with_language("zh"), "en-US", kChinese},
        {settings_with_language("en"), "zh-CN", kEnglish},
        {settings_with_language("system"), "zh-TW", kChinese},
        {settings_with_language("system"), "en-GB", kEnglish},
        {Json(), "zh-CN", kChinese},  // no file yet: "system"
        // A language the tables do not know: the file does not read, and English it is.
        {settings_with_language("fr"), "zh-CN", kEnglish},
    };
    for (const auto& c : cases) {
        auto r = started(c.file, c.desktop);
        EXPECT_EQ(labels(*r), c.menu) << c.file.dump() << " on " << c.desktop;
        EXPECT_EQ(r->app.tray().tooltip, "Tandlet");
        EXPECT_EQ(r->app.tray().menu.front().id, "popover-open");  // ids never change
    }
}

TEST(TrayLanguage, ASavedLanguageRelabelsTheMenuAtOnceAndKeepsWindowTitles) {
    auto r = started(settings_with_language("en"), "en-US");
    ASSERT_EQ(labels(*r), kEnglish);
    save_language(*r, "zh");
    EXPECT_EQ(labels(*r), kChinese);
    EXPECT_EQ(r->app.windows().at("settings").title, "Tandlet Settings");
    EXPECT_EQ(r->app.windows().at("activity").title, "Tandlet Activity");
    save_language(*r, "en");
    EXPECT_EQ(labels(*r), kEnglish);
    r->app.set_system_language("zh-CN");
    save_language(*r, "system");
    EXPECT_EQ(labels(*r), kChinese);
}

TEST(TrayLanguage, MenuActionsGoByIdentifierInEveryLanguage) {
    auto r = started(settings_with_language("zh"), "en-US");
    r->app.menu_event("timer-start");
    auto state = app::handle_page_request(r->app, "popover", "timer_get_state", Json::object());
    ASSERT_TRUE(state.ok());
    EXPECT_EQ((*state)["isRunning"], true);
}

}  // namespace
