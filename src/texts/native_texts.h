#pragma once
// The back end's own texts for users (tray menu, tooltip, notifications) in the interface
// language. The wording lives beside the pages' tables, in frontend/src/texts/native.json;
// the build turns it into the tables behind native_texts(). Window titles are not here: users'
// window rules match them, so they stay the same in every language.
#include <cstdint>
#include <string_view>

#include "settings/settings_model.h"

namespace tandlet::texts {

enum class TextLanguage : uint8_t { En, Zh };

struct NativeTexts {
    std::string_view tray_open_timer;
    std::string_view tray_start;
    std::string_view tray_pause;
    std::string_view tray_reset;
    std::string_view tray_skip;
    std::string_view tray_activity;
    std::string_view tray_settings;
    std::string_view tray_quit;
    std::string_view tray_tooltip;
    std::string_view break_complete_title;
    std::string_view break_complete_body;
    std::string_view focus_complete_title;
    std::string_view focus_complete_body;
    std::string_view long_break_unlocked_title;
    std::string_view long_break_unlocked_body;
    std::string_view history_unsaved_title;
    std::string_view history_unsaved_body;
    std::string_view away_paused_title;
    std::string_view away_paused_line;  // "{minutes}" stands for the minutes away
    std::string_view away_resume;
};

// The pages' rule: "zh" and "en" as chosen; "system" is Chinese when the desktop's language
// tag (for example "zh-CN"), lower-cased, begins with "zh", and English otherwise.
TextLanguage resolve_text_language(settings::AppLanguage setting, std::string_view system_language);

const NativeTexts& native_texts(TextLanguage language);

}  // namespace tandlet::texts
