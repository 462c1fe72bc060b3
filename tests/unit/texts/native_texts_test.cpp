// The back end's texts in the interface language: which table a setting and a desktop
// language pick, and that both tables are complete.
#include <gtest/gtest.h>

#include <array>

#include "texts/native_texts.h"

using namespace tandlet;
using system::TextLanguage;
using window::AppLanguage;

namespace {

TEST(NativeTexts, LanguageFollowsTheSettingThenTheDesktopAsThePagesDo) {
    struct Case {
        AppLanguage setting;
        const char* desktop;
        TextLanguage expected;
    };
    for (auto c : {Case{AppLanguage::Zh, "en-US", TextLanguage::Zh},
                   Case{AppLanguage::En, "zh-CN", TextLanguage::En},
                   Case{AppLanguage::System, "zh-CN", TextLanguage::Zh},
                   Case{AppLanguage::System, "zh-TW", TextLanguage::Zh},
                   Case{AppLanguage::System, "ZH", TextLanguage::Zh},
                   Case{AppLanguage::System, "en-GB", TextLanguage::En},
                   Case{AppLanguage::System, "de-DE", TextLanguage::En},
                   Case{AppLanguage::System, "z", TextLanguage::En},
                   Case{AppLanguage::System, "", TextLanguage::En}}) {
        EXPECT_EQ(system::resolve_text_language(c.setting, c.desktop), c.expected)
            << window::to_string(c.setting) << " on " << c.desktop;
    }
}

constexpr std::array kFields = {
    &system::NativeTexts::tray_open_timer,
    &system::NativeTexts::tray_start,
    &system::NativeTexts::tray_pause,
    &system::NativeTexts::tray_reset,
    &system::NativeTexts::tray_skip,
    &system::NativeTexts::tray_activity,
    &system::NativeTexts::tray_settings,
    &system::NativeTexts::tray_quit,
    &system::NativeTexts::tray_tooltip,
    &system::NativeTexts::break_complete_title,
    &system::NativeTexts::break_complete_body,
    &system::NativeTexts::focus_complete_title,
    &system::NativeTexts::focus_complete_body,
    &system::NativeTexts::long_break_unlocked_title,
    &system::NativeTexts::long_break_unlocked_body,
    &system::NativeTexts::history_unsaved_title,
    &system::NativeTexts::history_unsaved_body,
    &system::NativeTexts::away_paused_title,
    &system::NativeTexts::away_paused_line,
    &system::NativeTexts::away_resume,
};
static_assert(sizeof(system::NativeTexts) == kFields.size() * sizeof(std::string_view),
              "every text of the table is checked below");

TEST(NativeTexts, BothTablesFillEveryText) {
    for (TextLanguage language : {TextLanguage::En, TextLanguage::Zh}) {
        const system::NativeTexts& texts = system::native_texts(language);
        for (size_t i = 0; i < kFields.size(); ++i)
            EXPECT_FALSE((texts.*kFields[i]).empty()) << "text " << i << " of " << int(language);
    }
    // Chinese where it translates; the product's name stays a name.
    const auto& en = system::native_texts(TextLanguage::En);
    const auto& zh = system::native_texts(TextLanguage::Zh);
    for (size_t i = 0; i < kFields.size(); ++i) {
        if (kFields[i] == &system::NativeTexts::tray_tooltip) continue;
        EXPECT_NE(zh.*kFields[i], en.*kFields[i]) << "text " << i;
    }
    EXPECT_EQ(zh.tray_tooltip, "Tandlet");
    EXPECT_EQ(zh.tray_start, "开始");
}

}  // namespace
