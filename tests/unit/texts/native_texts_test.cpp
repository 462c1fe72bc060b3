// The back end's texts in the interface language: which table a setting and a desktop
// language pick, and that both tables are complete.
#include <gtest/gtest.h>

#include <array>

#include "texts/native_texts.h"

using namespace tandlet;
using settings::AppLanguage;
using texts::TextLanguage;

namespace {

// An explicit setting wins over the desktop language, which counts only under `System`.
TEST(NativeTexts, LanguageFollowsTheSettingThenTheDesktopAsThePagesDo) {
    struct Case {
        AppLanguage setting;
        const char* desktop;
        TextLanguage expected;
    };
    // `zh-TW` and `ZH` show that neither region nor case matters. `de-DE` falls back to English,
    // and so does `z`, which is only the beginning of a match.
    for (auto c : {Case{AppLanguage::Zh, "en-US", TextLanguage::Zh},
                   Case{AppLanguage::En, "zh-CN", TextLanguage::En},
                   Case{AppLanguage::System, "zh-CN", TextLanguage::Zh},
                   Case{AppLanguage::System, "zh-TW", TextLanguage::Zh},
                   Case{AppLanguage::System, "ZH", TextLanguage::Zh},
                   Case{AppLanguage::System, "en-GB", TextLanguage::En},
                   Case{AppLanguage::System, "de-DE", TextLanguage::En},
                   Case{AppLanguage::System, "z", TextLanguage::En},
                   Case{AppLanguage::System, "", TextLanguage::En}}) {
        EXPECT_EQ(texts::resolve_text_language(c.setting, c.desktop), c.expected)
            << settings::to_string(c.setting) << " on " << c.desktop;
    }
}

// Pointers to members let the tests walk a table by index. The order here gives the number printed
// on failure: text 1 is `tray_start`.
constexpr std::array kFields = {
    &texts::NativeTexts::tray_open_timer,
    &texts::NativeTexts::tray_start,
    &texts::NativeTexts::tray_pause,
    &texts::NativeTexts::tray_reset,
    &texts::NativeTexts::tray_skip,
    &texts::NativeTexts::tray_activity,
    &texts::NativeTexts::tray_settings,
    &texts::NativeTexts::tray_quit,
    &texts::NativeTexts::tray_tooltip,
    &texts::NativeTexts::break_complete_title,
    &texts::NativeTexts::break_complete_body,
    &texts::NativeTexts::focus_complete_title,
    &texts::NativeTexts::focus_complete_body,
    &texts::NativeTexts::long_break_unlocked_title,
    &texts::NativeTexts::long_break_unlocked_body,
    &texts::NativeTexts::history_unsaved_title,
    &texts::NativeTexts::history_unsaved_body,
    &texts::NativeTexts::away_paused_title,
    &texts::NativeTexts::away_paused_line,
    &texts::NativeTexts::away_resume,
};
// Twenty string views must fill the struct exactly, so adding a text without listing it above
// stops the build. Only sizes are compared: an entry listed twice in place of the new one would
// still pass.
static_assert(sizeof(texts::NativeTexts) == kFields.size() * sizeof(std::string_view),
              "every text of the table is checked below");

TEST(NativeTexts, BothTablesFillEveryText) {
    for (TextLanguage language : {TextLanguage::En, TextLanguage::Zh}) {
        const texts::NativeTexts& texts = texts::native_texts(language);
        for (size_t i = 0; i < kFields.size(); ++i)
            EXPECT_FALSE((texts.*kFields[i]).empty()) << "text " << i << " of " << int(language);
    }
    // Chinese where it translates; the product's name stays a name.
    const auto& en = texts::native_texts(TextLanguage::En);
    const auto& zh = texts::native_texts(TextLanguage::Zh);
    // A copy of the English text would pass the emptiness check above, so the two tables are also
    // compared with each other.
    for (size_t i = 0; i < kFields.size(); ++i) {
        if (kFields[i] == &texts::NativeTexts::tray_tooltip) continue;
        EXPECT_NE(zh.*kFields[i], en.*kFields[i]) << "text " << i;
    }
    // The tooltip is left out of the comparison, so its exact value is checked here instead.
    EXPECT_EQ(zh.tray_tooltip, "Tandlet");
    EXPECT_EQ(zh.tray_start, "开始");
}

}  // namespace
