#pragma once
// What the system parts' suites share: work run off the main loop's thread, and the
// pictures the tray item and the desktop pet are given.
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bus_peer.h"
#include "pet/pet_sprite.h"
#include "platform/platform.h"

namespace tandlet::desktop_test {

using settings::PetSpecies;
using settings::PixelTheme;

// Runs `work` on another thread (as the timer worker and the appearance watcher do) while
// the main loop serves the stand-in peers.
template <class F>
auto off_main(F work) {
    auto future = std::async(std::launch::async, std::move(work));
    spin_for([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return future.get();
}

inline platform::RgbaImage solid_image(uint32_t size, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    platform::RgbaImage image{size, size, {}};
    for (uint32_t i = 0; i < size * size; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, a});
    return image;
}

// A frame `width` x 18 with `pet` columns of red from `pet_from`, and green (a countdown)
// from column `countdown_from` to the end.
inline platform::RgbaImage tray_frame(uint32_t width, uint32_t pet_from, uint32_t pet,
                                      uint32_t countdown_from) {
    platform::RgbaImage image{width, 18, std::vector<uint8_t>(size_t(width) * 18 * 4, 0)};
    for (uint32_t y = 2; y < 16; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.rgba[(size_t(y) * width + x) * 4];
            if (x >= pet_from && x < pet_from + pet) {
                p[0] = 255;
                p[3] = 255;
            } else if (countdown_from && x >= countdown_from) {
                p[1] = 255;
                p[3] = 255;
            }
        }
    return image;
}

// The tray pet as the pet's frames give it: the strip and the whole pet beside it.
struct TrayPetFrame {
    platform::RgbaImage strip;
    platform::RgbaImage pet;
    std::optional<platform::TrayCountdown> countdown;
};

inline TrayPetFrame tray_pet_frame(PetSpecies species, pet::PetBehavior behavior, uint64_t n,
                                   std::optional<std::string_view> countdown) {
    pet::PetRgbaFrame strip =
        pet::pet_rgba_frame(species, behavior, n, countdown, PixelTheme::Tomato, false);
    TrayPetFrame frame{{strip.width, strip.height, strip.rgba},
                       {18, 18, std::vector<uint8_t>(18 * 18 * 4, 0)},
                       std::nullopt};
    pet::draw_pet_frame(frame.pet.rgba, species, behavior, n, pet::SpriteCanvas{18, 0});
    if (countdown)
        frame.countdown = platform::TrayCountdown{std::string(*countdown), strip.sprite_width};
    return frame;
}

}  // namespace tandlet::desktop_test
