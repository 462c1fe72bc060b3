/*
 * Paints the pet's panel into an RGBA buffer, four bytes a pixel, row after row from the top. The
 * countdown and the sprite are both drawn as small squares through fill, on a canvas that starts
 * transparent. The whole image and the separate layers use the same two drawing helpers, so they
 * agree as long as below_countdown says whether the countdown has glyphs.
 */
#include "desktop_pet/desktop_pet_canvas.h"

#include <algorithm>
#include <array>

#include "pet/pet_sprite_tables.h"

namespace tandlet::desktop_pet {

namespace {

using pet::sprite::Rgb;

constexpr int kSize = int(kDesktopPetSize);
constexpr int kScale = 4;
constexpr int kCountdownCell = 3;
constexpr int kCountdownTop = 12;
constexpr int kPetTopBelowCountdown = 42;

// Sway of the walking pet by n mod 8, times a per-species amplitude.
constexpr std::array<int, 8> kSway{0, 1, 2, 1, 0, -1, -2, -1};
// Indexed by PetSpecies: fox, kitten, rabbit, tomato, pupply, pig.
constexpr std::array<int, 6> kSwayAmplitude{2, 1, 2, 3, 3, 2};

// Rounds down for negative values too, where plain division goes towards zero: -9 gives -5, not
// -4. A text of eleven glyphs leads to that value in draw_countdown.
int floor_half(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// Overwrites and does not blend, and stores the colour as given, not multiplied by alpha. The
// square is clipped to the canvas: x = -2 with w = 4 paints columns 0 and 1, and a square wholly
// outside paints nothing.
void fill(std::vector<uint8_t>& canvas, int x, int y, int w, int h, Rgb c, uint8_t alpha) {
    const int x_begin = std::max(x, 0), x_end = std::min(x + w, kSize);
    const int y_begin = std::max(y, 0), y_end = std::min(y + h, kSize);
    for (int row = y_begin; row < y_end; ++row) {
        uint8_t* px = canvas.data() + (size_t(row) * kSize + size_t(x_begin)) * 4;
        for (int col = x_begin; col < x_end; ++col, px += 4) {
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
            px[3] = alpha;
        }
    }
}

void draw_countdown(std::vector<uint8_t>& canvas, std::string_view text, int glyphs, Rgb colour) {
    // A glyph takes three cells of 3 pixels and a gap of 3, with no gap after the last, so the
    // text is 12 * glyphs - 3 wide. Five glyphs are 57 wide and start at 63 / 2 = 31.
    const int x0 = floor_half(123 - 12 * glyphs);
    int k = 0;
    for (char ch : text) {
        const pet::sprite::Glyph* glyph = pet::sprite::glyph_for(ch);
        // A character without a glyph takes no room: k stays put, which matches the count used for
        // centring.
        if (!glyph) continue;
        // Each row is a mask with the leftmost cell in bit 4, then 2, then 1; a row of 5 paints
        // the two outer cells.
        for (int r = 0; r < pet::sprite::kGlyphRows; ++r)
            for (int c = 0; c < pet::sprite::kGlyphColumns; ++c)
                if ((*glyph)[r] & (4 >> c))
                    fill(canvas, x0 + 12 * k + kCountdownCell * c,
                         kCountdownTop + kCountdownCell * r, kCountdownCell, kCountdownCell, colour,
                         255);
        ++k;
    }
}

void draw_sprite(std::vector<uint8_t>& canvas, const pet::PetRgbaFrame& frame,
                 settings::PetSpecies species, pet::PetBehavior behavior, uint64_t n,
                 bool below_countdown, uint32_t pet_opacity) {
    const int width = int(frame.width), height = int(frame.height);
    // A buffer shorter than its stated size would be read past its end, so nothing is drawn from
    // it.
    if (frame.rgba.size() < size_t(width) * size_t(height) * 4) return;
    // The bounds start inside out, so the first visible pixel sets all four; cmax still at -1
    // means the frame is fully transparent.
    int cmin = width, cmax = -1, rmin = height, rmax = -1;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (frame.rgba[(size_t(r) * width + c) * 4 + 3] != 0) {
                cmin = std::min(cmin, c);
                cmax = std::max(cmax, c);
                rmin = std::min(rmin, r);
                rmax = std::max(rmax, r);
            }
    if (cmax < 0) return;

    // Centres the visible part: with w columns at scale 4 the margin is (120 - 4w) / 2, which is
    // 58 - 2 * (w - 1). Sixteen columns give 58 - 30 = 28 pixels on each side before the sway.
    const int x0 = desktop_pet_sway(species, behavior, n) + 58 - 2 * (cmax - cmin);
    const int y0 = below_countdown ? kPetTopBelowCountdown : 58 - 2 * (rmax - rmin);
    const uint32_t opacity = std::min<uint32_t>(pet_opacity, 100);
    for (int r = rmin; r <= rmax; ++r) {
        for (int c = cmin; c <= cmax; ++c) {
            const uint8_t* px = &frame.rgba[(size_t(r) * width + c) * 4];
            if (px[3] == 0) continue;
            // Adding 50 rounds to the nearest value: opacity 50 on alpha 255 gives 12800 / 100 =
            // 128. With opacity capped at 100 the result stays within a byte.
            const auto alpha = uint8_t((opacity * px[3] + 50) / 100);
            fill(canvas, x0 + kScale * (c - cmin), y0 + kScale * (r - rmin), kScale, kScale,
                 Rgb{px[0], px[1], px[2]}, alpha);
        }
    }
}

std::vector<uint8_t> blank_canvas() {
    return std::vector<uint8_t>(size_t(kSize) * kSize * 4, 0);
}

}  // namespace

// Both indexes are reduced by modulo, so they stay inside the tables. Amplitude 3 in frame 6 gives
// 3 * -2 = -6 pixels, and frame 8 starts again at 0.
int desktop_pet_sway(settings::PetSpecies species, pet::PetBehavior behavior, uint64_t n) {
    if (behavior != pet::PetBehavior::Walk) return 0;
    return kSwayAmplitude[size_t(species) % kSwayAmplitude.size()] * kSway[n % 8];
}

int desktop_pet_countdown_glyphs(std::string_view countdown) {
    int glyphs = 0;
    for (char ch : countdown) glyphs += pet::sprite::glyph_for(ch) != nullptr;
    return glyphs;
}

std::vector<uint8_t> compose_desktop_pet_canvas(const pet::PetRgbaFrame& frame,
                                                settings::PetSpecies species,
                                                pet::PetBehavior behavior, uint64_t n,
                                                std::optional<std::string_view> countdown,
                                                settings::PixelTheme theme, uint32_t pet_opacity) {
    std::vector<uint8_t> canvas = blank_canvas();
    // A countdown without a single drawable character counts as none, so the pet is centred in
    // height.
    const int glyphs = countdown ? desktop_pet_countdown_glyphs(*countdown) : 0;
    if (glyphs > 0)
        draw_countdown(
            canvas, *countdown, glyphs,
            pet::sprite::kCountdownColours[size_t(theme) % pet::sprite::kCountdownColours.size()]);
    draw_sprite(canvas, frame, species, behavior, n, glyphs > 0, pet_opacity);
    return canvas;
}

std::vector<uint8_t> desktop_pet_countdown_layer(std::string_view countdown,
                                                 settings::PixelTheme theme) {
    std::vector<uint8_t> canvas = blank_canvas();
    if (const int glyphs = desktop_pet_countdown_glyphs(countdown); glyphs > 0)
        draw_countdown(
            canvas, countdown, glyphs,
            pet::sprite::kCountdownColours[size_t(theme) % pet::sprite::kCountdownColours.size()]);
    return canvas;
}

// The caller must pass below_countdown to match the band it shows with this layer, since nothing
// here can check it.
std::vector<uint8_t> desktop_pet_sprite_layer(const pet::PetRgbaFrame& frame,
                                              settings::PetSpecies species,
                                              pet::PetBehavior behavior, uint64_t n,
                                              bool below_countdown, uint32_t pet_opacity) {
    std::vector<uint8_t> canvas = blank_canvas();
    draw_sprite(canvas, frame, species, behavior, n, below_countdown, pet_opacity);
    return canvas;
}

std::vector<uint8_t> desktop_pet_canvas(settings::PetSpecies species, pet::PetBehavior behavior,
                                        uint64_t n, std::optional<std::string_view> countdown,
                                        settings::PixelTheme theme, uint32_t pet_opacity) {
    // The frame is asked for without a countdown, which is drawn later in the panel's own cells;
    // inside the frame it would widen the bounding box that places the pet.
    const pet::PetRgbaFrame frame =
        pet::pet_rgba_frame(species, behavior, n, std::nullopt, theme, true);
    return compose_desktop_pet_canvas(frame, species, behavior, n, countdown, theme, pet_opacity);
}

}  // namespace tandlet::desktop_pet
