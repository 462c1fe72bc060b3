// The desktop pet's kept layers: together exactly the reference canvas, drawn once per
// picture, and a key that changes exactly when the picture does.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "desktop_pet/desktop_pet_canvas.h"
#include "desktop_pet/kept_layers.h"

using namespace tandlet;
using pet::PetBehavior;
using settings::PetSpecies;
using settings::PixelTheme;

namespace {

// Draws the whole canvas in one go, as the yardstick for the merged layers. The string_view
// borrows from countdown, which outlives the call.
std::vector<uint8_t> reference(PetSpecies species, PetBehavior behavior, uint64_t n,
                               const std::optional<std::string>& countdown, PixelTheme theme,
                               uint32_t opacity) {
    return desktop_pet::desktop_pet_canvas(
        species, behavior, n,
        countdown ? std::optional<std::string_view>(*countdown) : std::nullopt, theme, opacity);
}

TEST(DesktopPetLayers, TogetherAreTheReferenceCanvasAndKeysFollowThePictures) {
    const PetSpecies species[] = {PetSpecies::Fox,    PetSpecies::Kitten, PetSpecies::Rabbit,
                                  PetSpecies::Tomato, PetSpecies::Pupply, PetSpecies::Pig};
    const PetBehavior behaviors[] = {PetBehavior::Idle, PetBehavior::Walk, PetBehavior::Sleep,
                                     PetBehavior::Eat, PetBehavior::Happy};
    const std::optional<std::string> countdowns[] = {std::nullopt, "25:00", "7:05", "::"};
    const uint32_t opacities[] = {100, 40};
    // One instance serves all combinations, so a picture kept under too coarse a key would turn up
    // in a later combination and fail the comparison.
    desktop_pet::KeptLayers layers;
    std::map<uint64_t, std::vector<uint8_t>> pictures;  // every pet key and its picture
    for (PetSpecies s : species)
        for (PetBehavior b : behaviors)
            for (const auto& countdown : countdowns)
                for (uint32_t opacity : opacities)
                    for (uint64_t n = 1; n <= 20; ++n) {
                        // Without a countdown the band stays a default KeptLayer, whose null image
                        // tells both the pet layer and the merge that there is none.
                        const desktop_pet::KeptLayer band =
                            countdown ? layers.countdown(*countdown, PixelTheme::Neon)
                                      : desktop_pet::KeptLayer{};
                        // The pet layer has to know whether a band is present, because the pet
                        // sits lower on the canvas beneath a countdown.
                        const desktop_pet::KeptLayer pet =
                            layers.pet(s, b, n, band.image != nullptr, opacity);
                        ASSERT_TRUE(pet.image);
                        const platform::RgbaImage merged = platform::merged_desktop_pet_image(
                            {pet.key, pet.image, band.key, band.image});
                        // The bytes must match exactly, so position, opacity and the way the two
                        // layers combine are all covered.
                        ASSERT_EQ(merged.rgba,
                                  reference(s, b, n, countdown, PixelTheme::Neon, opacity))
                            << pet::pet_behavior_name(b) << " n " << n << " opacity " << opacity
                            << " countdown " << countdown.value_or("none");
                        // emplace leaves an existing entry alone, so a key met again is compared
                        // with the picture first stored under it.
                        auto [at, fresh] = pictures.emplace(pet.key, pet.image->rgba);
                        ASSERT_TRUE(fresh || at->second == pet.image->rgba)
                            << "one key, one picture";
                    }
}

TEST(DesktopPetLayers, APictureSeenBeforeIsNotDrawnAgain) {
    // These addresses own nothing, and layers keeps the images alive. An image that was dropped
    // and drawn again would normally show up as a different address under the same key.
    desktop_pet::KeptLayers layers;
    // A walking pet repeats its pictures: a long walk keeps a few dozen of them.
    std::map<uint64_t, const platform::RgbaImage*> first_seen;
    for (uint64_t n = 1; n <= 2000; ++n) {
        const desktop_pet::KeptLayer pet =
            layers.pet(PetSpecies::Pupply, PetBehavior::Walk, n, true, 100);
        auto [at, fresh] = first_seen.emplace(pet.key, pet.image.get());
        EXPECT_EQ(at->second, pet.image.get()) << "the same key brings the kept image";
    }
    // 2000 steps may leave at most 64 images, so the store is bounded by the distinct pictures and
    // not by the length of the walk.
    EXPECT_LE(layers.kept_pets(), 64u);
    // As many images are kept as keys were seen, so none was discarded or stored twice along the
    // way.
    EXPECT_EQ(first_seen.size(), layers.kept_pets());

    // The countdown band is drawn when its text changes, not every step.
    const desktop_pet::KeptLayer a = layers.countdown("24:59", PixelTheme::Tomato);
    // The same text and theme must bring back the very same image, compared by pointer and not by
    // content.
    EXPECT_EQ(layers.countdown("24:59", PixelTheme::Tomato).image, a.image);
    const desktop_pet::KeptLayer b = layers.countdown("24:58", PixelTheme::Tomato);
    EXPECT_NE(b.key, a.key);
    // The theme belongs to the key as well: the same text in another theme must not reuse the
    // Tomato band.
    EXPECT_NE(layers.countdown("24:58", PixelTheme::Warm).key, b.key);
    EXPECT_EQ(layers.countdown("", PixelTheme::Warm).image, nullptr) << "no glyphs, no band";
}

}  // namespace
