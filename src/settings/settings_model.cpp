/*
 * Converts between the settings record and its JSON form, and clamps its numbers into range. Name
 * tables tie the enumerations to their spellings in both directions by position. Reading starts
 * from the defaults and passes the fields one by one through a RecordReader, which keeps the first
 * error and ignores later fields, so a bad record yields one description and no partial result.
 * Reading does not clamp; callers apply normalized as a separate step.
 */
#include "settings/settings_model.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "common/json_field.h"

namespace tandlet::settings {

namespace {

// Position is the enumerator's value, so each table must keep the order of its enumeration:
// "menuBar" at index 0 is DisplayMode::Tray. A new enumerator needs its name at the same index.
constexpr std::array<std::string_view, 3> kDisplayModes{"menuBar", "desktop", "notch"};
constexpr std::array<std::string_view, 6> kSpecies{"fox",    "kitten", "rabbit",
                                                   "tomato", "pupply", "pig"};
// Species that no longer exist; a stored one shows the tomato instead.
constexpr std::array<std::string_view, 5> kRetiredSpecies{"turtle", "sprout", "dolphin", "whitePup",
                                                          "blueEyePup"};
constexpr std::array<std::string_view, 5> kThemes{"warm", "native", "neon", "pink", "tomato"};
constexpr std::array<std::string_view, 3> kLanguages{"system", "zh", "en"};

// The index of the match becomes the enumerator, so "notch" at index 2 gives DisplayMode::Notch.
// The comparison is exact, including case.
template <class E, size_t N>
std::optional<E> from_names(const std::array<std::string_view, N>& names, std::string_view text) {
    auto it = std::find(names.begin(), names.end(), text);
    if (it == names.end()) return std::nullopt;
    return E(it - names.begin());
}

// Gives the names in table order for an error text, such as `system`, `zh`, `en`.
template <size_t N>
std::string accepted_list(const std::array<std::string_view, N>& names) {
    std::string out;
    for (auto name : names) out += fmt::format("{}`{}`", out.empty() ? "" : ", ", name);
    return out;
}

// Describes what was found where another JSON type was expected.
template <class J>
std::string found_text(const J& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return fmt::format("boolean `{}`", v.template get<bool>());
    // Numbers and strings go through dump, which prints a number in its JSON form and gives a
    // string its quotes and escapes.
    if (v.is_number_unsigned() || v.is_number_integer())
        return fmt::format("integer `{}`", v.dump());
    if (v.is_number_float()) return fmt::format("floating point `{}`", v.dump());
    if (v.is_string()) return fmt::format("string {}", v.dump());
    if (v.is_array()) return "sequence";
    return "map";
}

// Reads fields from one JSON object and remembers the first failure. It holds only a reference, so
// the object must outlive the reader. An output is assigned only when its field was read
// successfully; otherwise it keeps the value the caller put there, which is how optional fields
// get their defaults.
template <class J>
class RecordReader {
  public:
    explicit RecordReader(const J& object) : object_(object) {}

    // Each reader returns false and keeps the first error; later calls then do nothing.
    bool count(const char* key, bool required, uint32_t& out) {
        auto field = read<uint32_t>(key, required);
        if (field) out = *field;
        // Nothing found means an absent field or an earlier error; ok() tells them apart, giving
        // true for an absent optional field and false otherwise.
        if (field || !field.found) return ok();
        return error(key, fmt::format("invalid {}: {}, expected u32",
                                      field.fault == FieldFault::OutOfRange ? "value" : "type",
                                      found_text(*field.found)));
    }

    bool flag(const char* key, bool required, bool& out) {
        auto field = read<bool>(key, required);
        if (field) out = *field;
        if (field || !field.found) return ok();
        // The string "yes" under showDesktopPetCountdown gives: invalid type: string "yes",
        // expected a boolean at `showDesktopPetCountdown`.
        return error(key,
                     fmt::format("invalid type: {}, expected a boolean", found_text(*field.found)));
    }

    // Reads a name and maps it to its enumerator. Callers without retired names get an empty list,
    // so that search finds nothing.
    template <class E, size_t N, size_t R = 0>
    bool choice(const char* key, bool required, const std::array<std::string_view, N>& names,
                E& out, const std::array<std::string_view, R>& retired = {}, E retired_as = E{}) {
        auto field = read<std::string>(key, required);
        if (!field && !field.found) return ok();
        if (!field)
            return error(
                key, fmt::format("invalid type: {}, expected a string", found_text(*field.found)));
        const std::string& text = *field;
        if (auto e = from_names<E>(names, text)) {
            out = *e;
            return true;
        }
        // Retired names are tried after the current ones and are left out of the error's list:
        // "turtle" reads as the tomato, while "cat" is an unknown variant.
        if (std::find(retired.begin(), retired.end(), text) != retired.end()) {
            out = retired_as;
            return true;
        }
        return error(key, fmt::format("unknown variant `{}`, expected one of {}", text,
                                      accepted_list(names)));
    }

    bool ok() const { return !failed_; }
    const std::string& description() const { return description_; }

  private:
    // The field, or nothing found once an error is kept or when it is absent (an error too,
    // for a required one).
    template <class T>
    Field<T, J> read(const char* key, bool required) {
        // An empty field has nothing found, so the calling reader returns without replacing the
        // first error.
        if (failed_) return {};
        auto field = read_field<T>(object_, key);
        // The null key leaves out the "at" suffix, because the message already names the field.
        if (field.fault == FieldFault::Missing && required)
            error(nullptr, fmt::format("missing field `{}`", key));
        return field;
    }

    // Returns false in every case, so a reader can record the error and return in one statement.
    bool error(const char* key, std::string text) {
        failed_ = true;
        description_ = key ? fmt::format("{} at `{}`", text, key) : std::move(text);
        return false;
    }

    const J& object_;
    bool failed_ = false;
    std::string description_;
};

// One template serves both JSON types, so they share the same rules and messages.
template <class J>
Result<AppSettings> read_record(const J& value) {
    if (!value.is_object())
        return fail(
            fmt::format("invalid type: {}, expected struct AppSettings", found_text(value)));
    // Starting from the defaults gives absent optional fields their value, for example
    // auto_check_updates stays true.
    AppSettings s = default_app_settings();
    RecordReader<J> r(value);
    // Declaration order, so a missing field is reported as the first one absent.
    r.count("focusMinutes", true, s.focus_minutes);
    r.count("shortBreakMinutes", true, s.short_break_minutes);
    r.count("longBreakMinutes", true, s.long_break_minutes);
    r.count("longBreakInterval", true, s.long_break_interval);
    r.choice("displayMode", true, kDisplayModes, s.display_mode);
    // The only choice with retired names; they read as the tomato without an error.
    r.choice("petSpecies", false, kSpecies, s.pet_species, kRetiredSpecies, PetSpecies::Tomato);
    r.count("petSpeed", true, s.pet_speed);
    r.count("petOpacity", true, s.pet_opacity);
    r.flag("showDesktopPetCountdown", false, s.show_desktop_pet_countdown);
    r.flag("notificationsEnabled", true, s.notifications_enabled);
    r.flag("autoCheckUpdates", false, s.auto_check_updates);
    r.choice("pixelTheme", false, kThemes, s.pixel_theme);
    r.choice("language", false, kLanguages, s.language);
    // The individual results are ignored above because the reader keeps the failure; a partly
    // filled record is dropped here.
    if (!r.ok()) return fail(r.description());
    return s;
}

}  // namespace

AppSettings default_app_settings() {
    return AppSettings{};
}

// Brings out-of-range numbers to the nearest limit instead of refusing them, and applying it twice
// changes nothing more. Focus minutes of 0 become 1 and 500 become 180.
AppSettings normalized(AppSettings s) {
    auto period = [](uint32_t minutes, uint32_t max) {
        return std::clamp<uint32_t>(minutes, 1, max);
    };
    s.focus_minutes = period(s.focus_minutes, 180);
    s.short_break_minutes = period(s.short_break_minutes, 60);
    s.long_break_minutes = period(s.long_break_minutes, 120);
    // A count, not minutes, but it needs the same lower limit of 1.
    s.long_break_interval = period(s.long_break_interval, 12);
    // Zero is allowed for the speed, and the type is unsigned, so only the upper limit needs
    // enforcing; opacity has a floor as well, so 5 becomes 20.
    s.pet_speed = std::min<uint32_t>(s.pet_speed, 100);
    s.pet_opacity = std::clamp<uint32_t>(s.pet_opacity, 20, 100);
    return s;
}

std::string_view to_string(DisplayMode mode) {
    // The bounds-checked at() throws std::out_of_range for a value outside the table instead of
    // reading past it.
    return kDisplayModes.at(size_t(mode));
}
std::string_view to_string(PetSpecies species) {
    return kSpecies.at(size_t(species));
}
std::string_view to_string(PixelTheme theme) {
    return kThemes.at(size_t(theme));
}
std::string_view to_string(AppLanguage language) {
    return kLanguages.at(size_t(language));
}

std::optional<DisplayMode> display_mode_from_string(std::string_view text) {
    return from_names<DisplayMode>(kDisplayModes, text);
}
// Retired names give nothing here, unlike in the record reader; the settings file's repair relies
// on that to spot and replace them.
std::optional<PetSpecies> pet_species_from_string(std::string_view text) {
    return from_names<PetSpecies>(kSpecies, text);
}
std::optional<PixelTheme> pixel_theme_from_string(std::string_view text) {
    return from_names<PixelTheme>(kThemes, text);
}
std::optional<AppLanguage> app_language_from_string(std::string_view text) {
    return from_names<AppLanguage>(kLanguages, text);
}

// The keys and spellings must match those in read_record, or a written record would not read back.
// The numbers are written as they stand, without clamping.
Json to_json(const AppSettings& s) {
    Json j = Json::object();
    j["focusMinutes"] = s.focus_minutes;
    j["shortBreakMinutes"] = s.short_break_minutes;
    j["longBreakMinutes"] = s.long_break_minutes;
    j["longBreakInterval"] = s.long_break_interval;
    j["displayMode"] = to_string(s.display_mode);
    j["petSpecies"] = to_string(s.pet_species);
    j["petSpeed"] = s.pet_speed;
    j["petOpacity"] = s.pet_opacity;
    j["showDesktopPetCountdown"] = s.show_desktop_pet_countdown;
    j["notificationsEnabled"] = s.notifications_enabled;
    j["autoCheckUpdates"] = s.auto_check_updates;
    j["pixelTheme"] = to_string(s.pixel_theme);
    j["language"] = to_string(s.language);
    return j;
}

Result<AppSettings> settings_from_json(const Json& value) {
    return read_record(value);
}

// Fields are checked in read_record's order, not the object's, so sorted keys do not change which
// error is reported first.
Result<AppSettings> settings_from_json(const SortedJson& value) {
    return read_record(value);
}

}  // namespace tandlet::settings
