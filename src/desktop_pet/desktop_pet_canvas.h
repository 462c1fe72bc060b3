#pragma once
// The desktop pet's 120 x 120 panel image, composed from one sprite frame.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pet/pet_sprite.h"
#include "settings/settings_model.h"

namespace tandlet::desktop_pet {

inline constexpr uint32_t kDesktopPetSize = 120;

// From a sprite frame rendered with a fixed origin and no countdown: the countdown in 3 x 3
// cells at the top, then the pet's bounding box at scale 4, centred (or just below the
// countdown), swaying while walking, its alpha scaled by the opacity in percent.
std::vector<uint8_t> compose_desktop_pet_canvas(const pet::PetRgbaFrame& frame,
                                                settings::PetSpecies species,
                                                pet::PetBehavior behavior, uint64_t n,
                                                std::optional<std::string_view> countdown,
                                                settings::PixelTheme theme, uint32_t pet_opacity);

// The whole image for frame n, rendered and composed in one go: the reference the kept layers
// and the window's pixels are held to.
std::vector<uint8_t> desktop_pet_canvas(settings::PetSpecies species, pet::PetBehavior behavior,
                                        uint64_t n, std::optional<std::string_view> countdown,
                                        settings::PixelTheme theme, uint32_t pet_opacity);

// The two parts of that image on their own, each on a transparent canvas; they never share a
// pixel. The countdown band, empty without glyphs:
std::vector<uint8_t> desktop_pet_countdown_layer(std::string_view countdown,
                                                 settings::PixelTheme theme);
// The pet, placed below the countdown when one is shown:
std::vector<uint8_t> desktop_pet_sprite_layer(const pet::PetRgbaFrame& frame,
                                              settings::PetSpecies species,
                                              pet::PetBehavior behavior, uint64_t n,
                                              bool below_countdown, uint32_t pet_opacity);
// How far the pet sways sideways in frame n.
int desktop_pet_sway(settings::PetSpecies species, pet::PetBehavior behavior, uint64_t n);
// Digits and colons of the text, the characters the countdown shows.
int desktop_pet_countdown_glyphs(std::string_view countdown);

}  // namespace tandlet::desktop_pet
