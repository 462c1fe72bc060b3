#pragma once
// The desktop pet's 120 x 120 panel image, composed from one sprite frame.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pet/pet_sprite.h"
#include "settings/settings_model.h"

namespace tandlet::window {

inline constexpr uint32_t kDesktopPetSize = 120;

// From a sprite frame rendered with a fixed origin and no countdown: the countdown in 3 x 3
// cells at the top, then the pet's bounding box at scale 4, centred (or just below the
// countdown), swaying while walking, its alpha scaled by the opacity in percent.
std::vector<uint8_t> compose_desktop_pet_canvas(const PetRgbaFrame& frame, PetSpecies species,
                                                PetBehavior behavior, uint64_t n,
                                                std::optional<std::string_view> countdown,
                                                PixelTheme theme, uint32_t pet_opacity);

}  // namespace tandlet::window
