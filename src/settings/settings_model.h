#pragma once
// The user's preferences as one record: fields, JSON spellings, defaults, the rules for
// reading a record from a generic JSON value, and normalisation into the allowed ranges.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace tandlet::settings {

enum class DisplayMode : uint8_t { Tray, Desktop, Notch };
// The order indexes the sprite renderer's tables.
enum class PetSpecies : uint8_t { Fox, Kitten, Rabbit, Tomato, Pupply, Pig };
enum class PixelTheme : uint8_t { Warm, Native, Neon, Pink, Tomato };
enum class AppLanguage : uint8_t { System, Zh, En };

struct AppSettings {
    uint32_t focus_minutes = 25;
    uint32_t short_break_minutes = 5;
    uint32_t long_break_minutes = 15;
    uint32_t long_break_interval = 4;
    DisplayMode display_mode = DisplayMode::Tray;
    PetSpecies pet_species = PetSpecies::Tomato;
    uint32_t pet_speed = 50;
    uint32_t pet_opacity = 100;
    bool show_desktop_pet_countdown = true;
    bool notifications_enabled = true;
    bool auto_check_updates = true;
    PixelTheme pixel_theme = PixelTheme::Tomato;
    AppLanguage language = AppLanguage::System;

    bool operator==(const AppSettings&) const = default;
};

AppSettings default_app_settings();

// Clamps the numeric fields into their ranges; everything else is kept.
AppSettings normalized(AppSettings settings);

// JSON spellings of the enumerations ("menuBar", "pupply", ...).
std::string_view to_string(DisplayMode mode);
std::string_view to_string(PetSpecies species);
std::string_view to_string(PixelTheme theme);
std::string_view to_string(AppLanguage language);
// Only the current names; the retired species names are not accepted here.
std::optional<DisplayMode> display_mode_from_string(std::string_view text);
std::optional<PetSpecies> pet_species_from_string(std::string_view text);
std::optional<PixelTheme> pixel_theme_from_string(std::string_view text);
std::optional<AppLanguage> app_language_from_string(std::string_view text);

// The record with its keys in declaration order (command results, event payloads).
Json to_json(const AppSettings& settings);

// Reads a record by the field rules: eight required fields ("missing field `name`" for the
// first one absent), integers 0..4294967295 only, enumerations as their names, retired
// species names read as tomato, unknown keys ignored. Not normalised. The error is the
// reader's description, without any prefix.
Result<AppSettings> settings_from_json(const Json& value);
Result<AppSettings> settings_from_json(const SortedJson& value);

}  // namespace tandlet::settings
