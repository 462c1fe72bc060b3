// The back end reads the desktop's language as the pages' web view does.
#include <gtest/gtest.h>

#include "common/json.h"
#include "desktop_app.h"
#include "platform/gtk/locale_language.h"

namespace tandlet::desktop_test {
namespace {

TEST(DesktopLanguage, IsTheLanguageThePagesSee) {
    auto& app = desktop_app();
    ASSERT_TRUE(wait_for_start_pages(app));
    auto page = evaluate(app.web_view("settings"), "return navigator.language;");
    ASSERT_TRUE(page.ok()) << page.error();
    // The page's answer comes back as JSON text, so the app's language is dumped as JSON too:
    // en-US is compared with its quotes around it.
    EXPECT_EQ(*page, Json(app.system_language()).dump());
}

TEST(DesktopLanguage, LocaleNamesBecomeLanguageTags) {
    struct Case {
        const char* locale;
        const char* tag;
    };
    // A codeset after the dot is dropped and the underscore becomes a hyphen, while an @ modifier
    // stays. C, POSIX, an empty name and no name at all give en-US.
    for (auto c :
         {Case{"zh_CN.UTF-8", "zh-CN"}, Case{"zh_TW", "zh-TW"}, Case{"en_GB.utf8", "en-GB"},
          Case{"de_DE@euro", "de-DE@euro"}, Case{"C", "en-US"}, Case{"POSIX", "en-US"},
          Case{"", "en-US"}, Case{nullptr, "en-US"}})
        EXPECT_EQ(platform::gtk::language_tag_of_locale(c.locale), c.tag)
            << (c.locale ? c.locale : "(none)");
}

}  // namespace
}  // namespace tandlet::desktop_test
