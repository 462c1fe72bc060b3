/*
 * Supplies the pet and countdown images, composing a layer again just when its inputs differ from
 * what is kept. The pet's sprite frame is still drawn on each call, because its pixels are part of
 * the lookup; a match saves building the full layer. Both kinds of layer take their keys from one
 * counter, so they cannot share a key.
 */
#include "desktop_pet/kept_layers.h"

#include <algorithm>

#include "desktop_pet/desktop_pet_canvas.h"

namespace tandlet::desktop_pet {

namespace {

using pet::PetBehavior;

// A walking pet has a few dozen pictures; more than this means the settings changed, and the
// old pictures will not come back soon.
constexpr size_t kMaxKeptPets = 96;

uint64_t mix(uint64_t hash, uint64_t value) {
    return (hash ^ value) * 0x100000001b3ull;
}

uint64_t hash_of(const std::vector<uint8_t>& sprite, int sway, bool below, uint32_t opacity) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t byte : sprite) hash = mix(hash, byte);
    // Through uint32_t a negative sway is not sign-extended: -1 is mixed as 0xffffffff.
    hash = mix(hash, uint64_t(uint32_t(sway)));
    hash = mix(hash, below ? 1 : 0);
    return mix(hash, opacity);
}

std::shared_ptr<const platform::RgbaImage> image_of(std::vector<uint8_t> canvas) {
    return std::make_shared<const platform::RgbaImage>(
        platform::RgbaImage{kDesktopPetSize, kDesktopPetSize, std::move(canvas)});
}

}  // namespace

KeptLayer KeptLayers::pet(settings::PetSpecies species, PetBehavior behavior, uint64_t n,
                          bool below_countdown, uint32_t opacity) {
    // The sprite frame with a fixed origin, as the reference render makes it.
    const pet::SpriteCanvas canvas{behavior == PetBehavior::Walk ? 36u : 18u, 0};
    sprite_.assign(size_t(canvas.width) * pet::kSpriteHeight * 4, 0);
    pet::draw_pet_frame(sprite_, species, behavior, n, canvas);
    const int sway = desktop_pet_sway(species, behavior, n);
    const uint64_t hash = hash_of(sprite_, sway, below_countdown, opacity);
    // The hash comes first as a cheap rejection; the full comparison after it keeps two frames
    // with the same hash from sharing an image.
    for (const PetEntry& e : pets_)
        if (e.hash == hash && e.sway == sway && e.below_countdown == below_countdown &&
            e.opacity == opacity && e.sprite == sprite_)
            return e.layer;

    // The 97th distinct picture empties the list. Layers already handed out keep their images
    // through the shared pointer, and `next_key_` runs on, so old keys are not reused.
    if (pets_.size() >= kMaxKeptPets) pets_.clear();
    pet::PetRgbaFrame frame;
    frame.rgba = sprite_;
    frame.width = canvas.width;
    frame.sprite_width = canvas.width;
    PetEntry entry{hash, sprite_, sway, below_countdown, opacity, {}};
    entry.layer = {next_key_++, image_of(desktop_pet_sprite_layer(frame, species, behavior, n,
                                                                  below_countdown, opacity))};
    pets_.push_back(std::move(entry));
    return pets_.back().layer;
}

KeptLayer KeptLayers::countdown(std::string_view text, settings::PixelTheme theme) {
    // Returning before the kept countdown is touched means the same text can come back later under
    // its old key.
    if (desktop_pet_countdown_glyphs(text) == 0) return {};
    if (!countdown_.image || text != countdown_text_ || theme != countdown_theme_) {
        countdown_text_ = text;
        countdown_theme_ = theme;
        countdown_ = {next_key_++, image_of(desktop_pet_countdown_layer(text, theme))};
    }
    return countdown_;
}

}  // namespace tandlet::desktop_pet
