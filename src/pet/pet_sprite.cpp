/*
 * Paints the pet, and the countdown beside it, as opaque rectangles in an RGBA buffer.
 * pet_rgba_frame sizes and zeroes the buffer, has draw_pet_frame paint the sprite, then puts the
 * digits on top; both paint through Painter::fill, which clips. Later rectangles overwrite earlier
 * ones, so the order of the calls decides what is visible. Nothing is kept between renders: the
 * animation follows from remainders of the frame number n.
 */
#include "pet/pet_sprite.h"

#include <array>

#include "pet/pet_sprite_tables.h"

namespace tandlet::pet {

namespace {

using namespace sprite;

// Indexed by the PetBehavior value in both directions, so the order must follow the enum.
constexpr std::array<std::string_view, 5> kBehaviorNames{"idle", "walk", "sleep", "eat", "happy"};

// Writes opaque rectangles into one canvas, skipping whatever falls outside it.
class Painter {
  public:
    Painter(std::span<uint8_t> buffer, SpriteCanvas canvas) : buffer_(buffer), canvas_(canvas) {}

    void fill(int x, int y, int w, int h, Rgb colour) {
        const int width = int(canvas_.width);
        // Clipping lets callers pass boxes that leave the canvas: with width 36 and origin 24, a
        // box at x 5 of width 10 would cover columns 29 to 38 and keeps only 29 to 35.
        const int x_begin = std::max(x + canvas_.origin, 0);
        const int x_end = std::min(x + canvas_.origin + w, width);
        const int y_begin = std::max(y, 0);
        const int y_end = std::min(y + h, int(kSpriteHeight));
        for (int row = y_begin; row < y_end; ++row) {
            for (int col = x_begin; col < x_end; ++col) {
                const size_t at = (size_t(row) * canvas_.width + size_t(col)) * 4;
                if (at + 4 > buffer_.size()) return;  // rows only grow from here
                buffer_[at] = colour.r;
                buffer_[at + 1] = colour.g;
                buffer_[at + 2] = colour.b;
                buffer_[at + 3] = 255;
            }
        }
    }

    void set_origin(int32_t origin) { canvas_.origin = origin; }

  private:
    std::span<uint8_t> buffer_;
    SpriteCanvas canvas_;
};

Rgb paint_colour(const SpeciesSprite& s, Paint paint) {
    switch (paint) {
        case Paint::Outline:
            return kOutline;
        case Paint::Fur:
            return s.fur;
        case Paint::Shadow:
            return s.shadow;
        case Paint::Accent:
            return s.accent;
        case Paint::SnoutMouth:
            return s.snout_mouth;
    }
    return kOutline;
}

template <size_t N>
void fill_boxes(Painter& p, const std::array<Box, N>& boxes, int dx, int bob, Rgb colour) {
    for (const Box& box : boxes) p.fill(box.x + dx, box.y + bob, box.w, box.h, colour);
}

void draw_eyes(Painter& p, settings::PetSpecies species, PetBehavior behavior, uint64_t n, int bob,
               Rgb ink) {
    const bool fox = species == settings::PetSpecies::Fox;
    const bool kitten = species == settings::PetSpecies::Kitten;
    const bool pig = species == settings::PetSpecies::Pig;
    switch (behavior) {
        case PetBehavior::Idle:
            return fill_boxes(p, kEyesOpen, 0, bob, ink);
        case PetBehavior::Walk:
            // Tested before the species cases, so fox and pig blink as well, on n = 6, 13, 20.
            if (n % 7 == 6) return fill_boxes(p, kEyesClosed, 0, bob, ink);  // blink
            if (fox) return fill_boxes(p, kEyesFoxWalk, 0, bob, ink);
            if (pig) return fill_boxes(p, kEyesOpen, kPigWalkEyeShift[n % 4], bob, ink);
            return fill_boxes(p, kEyesOpen, 0, bob, ink);
        case PetBehavior::Sleep:
            return fill_boxes(p, kEyesClosed, 0, bob, ink);
        case PetBehavior::Eat:
            if (pig) return fill_boxes(p, kEyesClosed, 0, bob, ink);
            return fill_boxes(p, kEyesEat, 0, bob, ink);
        case PetBehavior::Happy:
            if (kitten) return fill_boxes(p, kEyesKittenHappy, 0, bob, ink);
            return fill_boxes(p, kEyesHappy, 0, bob, ink);
    }
}

// Table order holds within a layer; the order between layers comes from the calls in
// draw_pet_frame. For the tail the shift is its absolute row, for the others the bob.
void draw_layer(Painter& p, const SpeciesSprite& s, Layer layer, int row_shift) {
    for (const Part& part : s.parts) {
        if (part.layer != layer) continue;
        p.fill(part.x, part.y + row_shift, part.w, part.h, paint_colour(s, part.paint));
    }
}

}  // namespace

std::string_view pet_behavior_name(PetBehavior behavior) {
    return kBehaviorNames[size_t(behavior)];
}

std::optional<PetBehavior> pet_behavior_from_name(std::string_view name) {
    for (size_t i = 0; i < kBehaviorNames.size(); ++i)
        if (kBehaviorNames[i] == name) return PetBehavior(i);
    return std::nullopt;
}

void draw_pet_frame(std::span<uint8_t> buffer, settings::PetSpecies species, PetBehavior behavior,
                    uint64_t n, SpriteCanvas canvas) {
    const SpeciesSprite& s = kSpecies[size_t(species) % kSpecies.size()];
    Painter p(buffer, canvas);
    const bool walking = behavior == PetBehavior::Walk;
    const int bob = ((walking || behavior == PetBehavior::Happy) && n % 2 == 1) ? -1 : 0;
    // The tail ignores the bob and wags between rows 9 and 10. The fox's tail starts 4 rows above
    // that, so it begins at row 5 or 6, and at 7 when asleep.
    const int tail_row = behavior == PetBehavior::Sleep ? 11 : 9 + int(n % 2);

    draw_layer(p, s, Layer::Tail, tail_row);
    draw_layer(p, s, Layer::Body, bob);
    draw_layer(p, s, Layer::Ears, bob);
    draw_layer(p, s, Layer::Details, bob);
    // Must follow Ears, because it paints over colours laid down there.
    if (walking) draw_layer(p, s, Layer::WalkRecolour, bob);

    draw_eyes(p, species, behavior, n, bob, s.face_ink);
    if (behavior == PetBehavior::Happy)
        for (int8_t x : s.blush_x) p.fill(x, 11 + bob, 1, 1, s.blush);
    // An eating pet shows no mouth, and a species without has_mouth brings its own in the Face
    // layer.
    if (s.has_mouth) {
        if (behavior == PetBehavior::Happy)
            fill_boxes(p, kMouthHappy, 0, bob, s.face_ink);
        else if (behavior != PetBehavior::Eat)
            fill_boxes(p, kMouthPlain, 0, bob, s.face_ink);
    }
    draw_layer(p, s, Layer::Face, bob);  // whiskers, snout

    if (walking && n % 2 == 1)
        p.fill(kWalkStrideFoot.x, kWalkStrideFoot.y, kWalkStrideFoot.w, kWalkStrideFoot.h,
               kOutline);
    else
        fill_boxes(p, kFeet, 0, bob, kOutline);

    if (behavior == PetBehavior::Sleep) {
        // The marks drift up and to the right; at rise 2 the upper one covers columns 17 and 18,
        // and an 18-wide canvas cuts off the latter.
        const int rise = int(n % 3);
        p.fill(15 + rise, 2 - rise, 2, 1, kSleepMark);
        p.fill(13 + rise, 4 - rise, 1, 1, kSleepMark);
    }
}

PetRgbaFrame pet_rgba_frame(settings::PetSpecies species, PetBehavior behavior, uint64_t n,
                            std::optional<std::string_view> countdown, settings::PixelTheme theme,
                            bool fixed_origin) {
    const bool walking = behavior == PetBehavior::Walk;
    const uint32_t base = walking ? 36 : 18;
    uint32_t glyphs = 0;
    // Counts only characters that have a glyph, the same test as when painting, so width and
    // digits agree.
    if (countdown)
        for (char c : *countdown) glyphs += glyph_for(c) != nullptr;
    SpriteCanvas canvas;
    // For 25:00 beside a standing pet, 18 + 8 * 5 + 2 gives 60: the digits start at column 22 and
    // the fifth glyph ends at 59. Walking, the sum is 78 and they start at 40.
    canvas.width = glyphs > 0 ? base + 8 * glyphs + 2 : base;
    canvas.origin = walking && !fixed_origin ? kWalkOffsets[n % 6] : 0;

    PetRgbaFrame frame;
    frame.width = canvas.width;
    frame.height = kSpriteHeight;
    frame.sprite_width = base;
    frame.rgba.assign(size_t(canvas.width) * kSpriteHeight * 4, 0);
    draw_pet_frame(frame.rgba, species, behavior, n, canvas);

    if (glyphs > 0) {
        const Rgb colour = kCountdownColours[size_t(theme) % kCountdownColours.size()];
        // The digits stay put while the pet walks. They are painted last because the tail can
        // reach them: at offset 24 the fox's covers columns 36 to 41.
        canvas.origin = 0;
        Painter p(frame.rgba, canvas);
        int x = walking ? 40 : 22;
        for (char c : *countdown) {
            const Glyph* glyph = glyph_for(c);
            if (!glyph) continue;
            // Each lit cell becomes 2 x 2 pixels, so a glyph takes 6 x 10 and the step of 8 leaves
            // a gap of 2.
            for (int r = 0; r < kGlyphRows; ++r)
                for (int col = 0; col < kGlyphColumns; ++col)
                    if ((*glyph)[r] & (4 >> col)) p.fill(x + 2 * col, 4 + 2 * r, 2, 2, colour);
            x += 8;
        }
    }
    return frame;
}

}  // namespace tandlet::pet
