#pragma once
// The desktop pet's two layers, each made once and kept: the pet per sprite frame, sway,
// placement and opacity, the countdown per text and theme. A step then only looks up keys,
// and an unchanged layer costs no drawing at all.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pet/pet_sprite.h"
#include "platform/platform.h"
#include "settings/settings_model.h"

namespace tandlet::desktop_pet {

struct KeptLayer {
    uint64_t key = 0;  // equal keys, equal images; 0 for no layer
    std::shared_ptr<const platform::RgbaImage> image;
};

// Not shared between threads without its owner's lock.
class KeptLayers {
  public:
    // The pet in frame n, as the reference canvas draws it (below the countdown or centred).
    KeptLayer pet(settings::PetSpecies species, pet::PetBehavior behavior, uint64_t n,
                  bool below_countdown, uint32_t opacity);
    // The countdown band; no layer for a text without digits or colons.
    KeptLayer countdown(std::string_view text, settings::PixelTheme theme);

    size_t kept_pets() const { return pets_.size(); }

  private:
    struct PetEntry {
        uint64_t hash = 0;
        std::vector<uint8_t> sprite;
        int sway = 0;
        bool below_countdown = false;
        uint32_t opacity = 0;
        KeptLayer layer;
    };

    std::vector<PetEntry> pets_;
    std::vector<uint8_t> sprite_;  // this step's sprite frame, reused from step to step
    std::string countdown_text_;
    settings::PixelTheme countdown_theme_ = settings::PixelTheme::Tomato;
    KeptLayer countdown_;
    uint64_t next_key_ = 1;
};

}  // namespace tandlet::desktop_pet
