#pragma once
// The pixel pet: an 18-pixel-high sprite of one of six species in one of five
// behaviours, with an optional countdown beside it, painted into straight RGBA bytes.
// Pure computation: renders share nothing and may run on any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace tandlet::pet {

enum class PetBehavior : uint8_t { Idle = 0, Walk = 1, Sleep = 2, Eat = 3, Happy = 4 };

// "idle", "walk", "sleep", "eat", "happy".
std::string_view pet_behavior_name(PetBehavior behavior);
std::optional<PetBehavior> pet_behavior_from_name(std::string_view name);

inline constexpr uint32_t kSpriteHeight = 18;

// Width of the buffer and horizontal offset of the sprite for one render.
struct SpriteCanvas {
    uint32_t width = 18;
    int32_t origin = 0;
};

// Paints the sprite onto a zeroed buffer of canvas.width x 18 pixels. Pixels outside the
// canvas width or the buffer are skipped.
void draw_pet_frame(std::span<uint8_t> buffer, settings::PetSpecies species, PetBehavior behavior,
                    uint64_t n, SpriteCanvas canvas);

struct PetRgbaFrame {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = kSpriteHeight;
    uint32_t sprite_width = 0;  // columns at the left that hold the pet; the countdown follows
};

// The one entry point of the surfaces: sprite plus optional countdown (digits and ":" only).
// fixed_origin suppresses the walking offset (the desktop pet sways on its own).
PetRgbaFrame pet_rgba_frame(settings::PetSpecies species, PetBehavior behavior, uint64_t n,
                            std::optional<std::string_view> countdown, settings::PixelTheme theme,
                            bool fixed_origin);

}  // namespace tandlet::pet
