/*
 * Checks the conversion of a settings record to and from JSON, and the separate step that limits
 * its numbers. Parsing accepts the full unsigned 32-bit range, unknown keys and retired species
 * names, but rejects wrong types, unknown names and missing required fields. Limits apply only in
 * `normalized`, so the parsing tests see numbers unclamped. Those tests start from one complete
 * record and change the part under test.
 */
#include <gtest/gtest.h>

#include "settings/settings_model.h"

using namespace tandlet;
using namespace tandlet::settings;

namespace {

// The required fields alone, each at its default value, so parsing the record unchanged gives
// `default_app_settings()`.
Json full_record() {
    return Json::parse(R"({"focusMinutes":25,"shortBreakMinutes":5,"longBreakMinutes":15,
        "longBreakInterval":4,"displayMode":"menuBar","petSpeed":50,"petOpacity":100,
        "notificationsEnabled":true})");
}

TEST(SettingsModel, RecordSerialisesInDeclarationOrder) {
    AppSettings s = default_app_settings();
    s.display_mode = DisplayMode::Notch;
    s.pet_species = PetSpecies::Pupply;
    s.pixel_theme = PixelTheme::Neon;
    s.language = AppLanguage::Zh;
    EXPECT_EQ(to_json(s).dump(),
              R"({"focusMinutes":25,"shortBreakMinutes":5,"longBreakMinutes":15,)"
              R"("longBreakInterval":4,"displayMode":"notch","petSpecies":"pupply","petSpeed":50,)"
              R"("petOpacity":100,"showDesktopPetCountdown":true,"notificationsEnabled":true,)"
              R"("autoCheckUpdates":true,"pixelTheme":"neon","language":"zh"})");
    auto back = settings_from_json(to_json(s));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
}

TEST(SettingsModel, OptionalFieldsTakeDefaultsAndUnknownKeysAreIgnored) {
    Json j = full_record();
    j["somethingNew"] = Json::array({1, 2});
    auto s = settings_from_json(j);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(*s, default_app_settings());
}

TEST(SettingsModel, FirstMissingRequiredFieldInDeclarationOrderIsNamed) {
    Json j = full_record();
    // Erased in the reverse of declaration order, so the name in the error can't simply follow the
    // order of removal.
    j.erase("petOpacity");
    j.erase("shortBreakMinutes");
    auto s = settings_from_json(j);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "missing field `shortBreakMinutes`");
}

TEST(SettingsModel, RejectsEveryNumberThatIsNotAnUnsigned32BitInteger) {
    // `25.0` and `2.5e1` both equal 25 but are written as floating-point numbers, and that form is
    // enough to fail. 4294967296 is 2^32, one past the largest value that fits.
    for (const char* text :
         {"-1", "2.5", "25.0", "2.5e1", "4294967296", "\"25\"", "true", "null"}) {
        Json j = full_record();
        j["focusMinutes"] = Json::parse(text);
        auto s = settings_from_json(j);
        ASSERT_FALSE(s.ok()) << text;
        EXPECT_NE(s.error().find("focusMinutes"), std::string::npos) << s.error();
    }
    Json j = full_record();
    // The largest 32-bit value comes back unchanged although the speed is limited to 100, because
    // clamping belongs to `normalized`.
    j["petSpeed"] = 4294967295u;
    auto s = settings_from_json(j);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->pet_speed, 4294967295u);
}

TEST(SettingsModel, EnumerationsNameTheBadValueAndListTheAcceptedOnes) {
    struct Case {
        const char* key;
        Json value;
        std::string error_part;
    };
    // `Warm` fails although `warm` is accepted, so names are matched with their case. The last two
    // cases have the wrong JSON type and get a different message.
    for (const auto& c : {
             Case{"displayMode", "floating",
                  "`floating`, expected one of `menuBar`, `desktop`, `notch`"},
             Case{"petSpecies", "dragon",
                  "`dragon`, expected one of `fox`, `kitten`, `rabbit`, `tomato`, `pupply`, `pig`"},
             Case{"pixelTheme", "Warm",
                  "`Warm`, expected one of `warm`, `native`, `neon`, `pink`, `tomato`"},
             Case{"language", "de", "`de`, expected one of `system`, `zh`, `en`"},
             Case{"petSpecies", 3, "invalid type: integer `3`"},
             Case{"notificationsEnabled", "yes", "invalid type: string \"yes\""},
         }) {
        Json j = full_record();
        j[c.key] = c.value;
        auto s = settings_from_json(j);
        ASSERT_FALSE(s.ok()) << c.key;
        EXPECT_NE(s.error().find(c.error_part), std::string::npos) << s.error();
    }
}

TEST(SettingsModel, RetiredSpeciesReadAsTomato) {
    for (const char* name : {"turtle", "sprout", "dolphin", "whitePup", "blueEyePup"}) {
        Json j = full_record();
        j["petSpecies"] = name;
        auto s = settings_from_json(j);
        ASSERT_TRUE(s.ok()) << name;
        EXPECT_EQ(s->pet_species, PetSpecies::Tomato) << name;
    }
    // The mapping of retired names belongs to reading a record, not to this lookup.
    EXPECT_FALSE(pet_species_from_string("whitePup")) << "only current names are species";
}

TEST(SettingsModel, NormalisationClampsEachNumericField) {
    struct Case {
        // A pointer to member lets one loop set and check whichever field a case names.
        uint32_t AppSettings::*field;
        uint32_t given;
        uint32_t expected;
    };
    for (auto c :
         {Case{&AppSettings::focus_minutes, 0, 1}, Case{&AppSettings::focus_minutes, 500, 180},
          Case{&AppSettings::short_break_minutes, 0, 1},
          Case{&AppSettings::short_break_minutes, 90, 60},
          Case{&AppSettings::long_break_minutes, 121, 120},
          Case{&AppSettings::long_break_interval, 40, 12}, Case{&AppSettings::pet_speed, 0, 0},
          Case{&AppSettings::pet_speed, 250, 100}, Case{&AppSettings::pet_opacity, 5, 20},
          Case{&AppSettings::pet_opacity, 150, 100},
          Case{&AppSettings::focus_minutes, 4294967295u, 180}}) {
        AppSettings s = default_app_settings();
        s.*c.field = c.given;
        AppSettings expected = default_app_settings();
        expected.*c.field = c.expected;
        // Comparing whole records also catches a clamp that alters a neighbouring field. Speed 0
        // stays 0, its lower bound, while focus 0 rises to 1.
        EXPECT_EQ(normalized(s), expected) << c.given;
    }
}

}  // namespace
