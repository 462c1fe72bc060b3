/*
 * Turns pixel-art frames into square tray pictures. One group of functions takes from a frame the
 * values a TrayIconArt carries: the square pet, the minutes and their colour. tray_icon_at then
 * has tray_icon_layout choose whole-number scales and positions, and paints the pet and after it
 * the digits on a Canvas. The layout does no drawing, and nothing is kept between calls.
 */
#include "platform/gtk/tray_icon_image.h"

#include <algorithm>
#include <cstring>

namespace tandlet::platform::gtk {

namespace {

// Centre of the columns in [0, width) that hold a visible pixel; the middle when none do.
uint32_t visible_centre(const RgbaImage& frame, uint32_t width) {
    // The range starts inverted, so first > last at the end means that no column held a visible
    // pixel.
    uint32_t first = width, last = 0;
    for (uint32_t x = 0; x < width; ++x)
        for (uint32_t y = 0; y < frame.height; ++y)
            if (frame.rgba[(size_t(y) * frame.width + x) * 4 + 3] != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
                break;
            }
    // Visible columns 10 to 27 give (10 + 27 + 1) / 2 = 19.
    return first > last ? width / 2 : (first + last + 1) / 2;
}

// Digits 3 x 5, rows top first, bit 2 = left column.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int kDigitWidth = 3;
constexpr int kDigitHeight = 5;
constexpr std::array<uint8_t, 3> kInk{0x26, 0x1c, 0x16};  // the digits' outline
// The pet art is 18 pixels high and keeps within the 16 x 16 square at its top right; the
// rest is room for its walk. Only that square needs to be drawn.
constexpr uint32_t kArtSide = 18;
constexpr uint32_t kPetBox = 16;

struct Box {
    uint32_t x = 0, y = 0, side = 0;
};

// For an 18 x 18 pet the inner square is columns 2 to 17 and rows 0 to 15. One visible pixel in
// the two left columns or the two bottom rows selects the whole picture instead, so that no art is
// cut off.
Box pet_box(const RgbaImage& pet) {
    Box whole{0, 0, std::min(pet.width, pet.height)};
    if (pet.width != kArtSide || pet.height != kArtSide) return whole;
    const Box inner{kArtSide - kPetBox, 0, kPetBox};
    for (uint32_t y = 0; y < pet.height; ++y)
        for (uint32_t x = 0; x < pet.width; ++x) {
            const bool inside = x >= inner.x && y < inner.side;
            if (!inside && pet.rgba[(size_t(y) * pet.width + x) * 4 + 3] != 0) return whole;
        }
    return inner;
}

class Canvas {
  public:
    explicit Canvas(int size)
        : image_{uint32_t(size), uint32_t(size), std::vector<uint8_t>(size_t(size) * size * 4, 0)} {
    }

    // Pixels off the canvas are dropped, so callers may draw past its edge. A 16-pixel pet box at
    // size 22 puts the digits on rows 17 to 21, and their lower outline falls on row 22, outside.
    void put(int x, int y, const uint8_t* rgba) {
        if (x < 0 || y < 0 || x >= int(image_.width) || y >= int(image_.height)) return;
        std::memcpy(&image_.rgba[(size_t(y) * image_.width + x) * 4], rgba, 4);
    }
    bool clear_at(int x, int y) const {
        if (x < 0 || y < 0 || x >= int(image_.width) || y >= int(image_.height)) return false;
        return image_.rgba[(size_t(y) * image_.width + x) * 4 + 3] == 0;
    }
    // One art pixel as a `scale` x `scale` block at art cell (x, y) from `origin`.
    void block(int ox, int oy, int x, int y, int scale, const uint8_t* rgba, bool only_clear) {
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
                const int px = ox + x * scale + dx, py = oy + y * scale + dy;
                if (!only_clear || clear_at(px, py)) put(px, py, rgba);
            }
    }
    RgbaImage take() { return std::move(image_); }

  private:
    RgbaImage image_;
};

void draw_pet(Canvas& canvas, const RgbaImage& pet, Box box, int ox, int oy, int scale) {
    for (uint32_t y = 0; y < box.side; ++y)
        for (uint32_t x = 0; x < box.side; ++x) {
            const uint8_t* p = &pet.rgba[(size_t(box.y + y) * pet.width + box.x + x) * 4];
            // A visible pixel replaces what is there, alpha included; nothing is blended.
            if (p[3] != 0) canvas.block(ox, oy, int(x), int(y), scale, p, false);
        }
}

// In art cells, without the outline: three per digit and a gap between digits, so "24" takes 2 * 4
// - 1 = 7.
int digits_width(const std::string& minutes) {
    return int(minutes.size()) * (kDigitWidth + 1) - 1;
}

// The digits with a one-cell outline that lets them read on any panel; `over` draws the
// outline over what is there too (digits on the pet), else only on clear pixels.
void draw_digits(Canvas& canvas, const std::string& minutes, std::array<uint8_t, 3> colour, int ox,
                 int oy, int scale, bool over) {
    const uint8_t fill[4] = {colour[0], colour[1], colour[2], 255};
    const uint8_t ink[4] = {kInk[0], kInk[1], kInk[2], 255};
    // Cells outside the 3 x 5 grid count as unlit, which lets the loops below probe one cell
    // beyond a digit. Each character indexes kDigits directly, so minutes must hold only 0 to 9,
    // as countdown_minutes returns them.
    auto lit = [&](size_t i, int x, int y) {
        return x >= 0 && x < kDigitWidth && y >= 0 && y < kDigitHeight &&
               (kDigits[minutes[i] - '0'][y] & (4 >> x));
    };
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < minutes.size(); ++i) {
            const int left = int(i) * (kDigitWidth + 1);
            for (int y = -1; y <= kDigitHeight; ++y)
                for (int x = -1; x <= kDigitWidth; ++x) {
                    const bool on = lit(i, x, y);
                    if (pass == 1 && on) canvas.block(ox, oy, left + x, y, scale, fill, false);
                    // An unlit cell becomes outline when one of its eight neighbours is lit.
                    // Adjacent digits share the gap column between them, so neither outline
                    // reaches the other's lit cells.
                    if (pass == 0 && !on) {
                        bool near = false;
                        for (int dy = -1; dy <= 1 && !near; ++dy)
                            for (int dx = -1; dx <= 1 && !near; ++dx) near = lit(i, x + dx, y + dy);
                        if (near) canvas.block(ox, oy, left + x, y, scale, ink, !over);
                    }
                }
        }
}

}  // namespace

RgbaImage square_pet_icon(const RgbaImage& frame, uint32_t pet_width) {
    const uint32_t side = frame.height;
    if (frame.width == 0 || side == 0 || frame.rgba.size() != size_t(frame.width) * side * 4)
        return {};
    const uint32_t width = pet_width == 0 ? frame.width : std::min(pet_width, frame.width);
    // Columns [from, from + used) of the frame go to column `to` of the square.
    uint32_t from = 0, used = width, to = (side - std::min(width, side)) / 2;
    // Too wide for the square: a window of `side` columns is centred on the pet and held inside
    // the pet part. With side 18 and width 60, a centre of 40 starts at 31, a centre of 55 at 42
    // instead of 46, and a centre of 5 at 0, where the unsigned subtraction would wrap.
    if (width > side) {
        const uint32_t centre = visible_centre(frame, width);
        from = std::min(centre > side / 2 ? centre - side / 2 : 0, width - side);
        used = side;
        to = 0;
    }
    RgbaImage icon{side, side, std::vector<uint8_t>(size_t(side) * side * 4, 0)};
    for (uint32_t y = 0; y < side; ++y)
        std::memcpy(&icon.rgba[(size_t(y) * side + to) * 4],
                    &frame.rgba[(size_t(y) * frame.width + from) * 4], size_t(used) * 4);
    return icon;
}

// Characters other than digits are skipped, so the result can index the digit table; text without
// digits before the colon gives an empty string, which means no digits are drawn.
std::string countdown_minutes(std::string_view countdown) {
    std::string minutes;
    for (char c : countdown) {
        if (c == ':') break;
        if (c >= '0' && c <= '9') minutes += c;
    }
    return minutes;
}

std::array<uint8_t, 3> countdown_colour(const RgbaImage& frame, uint32_t pet_width) {
    if (frame.well_formed())
        for (uint32_t x = pet_width; x < frame.width; ++x)
            for (uint32_t y = 0; y < frame.height; ++y) {
                const uint8_t* p = &frame.rgba[(size_t(y) * frame.width + x) * 4];
                // Only full alpha counts: a partly transparent edge pixel may not show the true
                // text colour.
                if (p[3] == 255) return {p[0], p[1], p[2]};
            }
    return {255, 255, 255};
}

TrayIconLayout tray_icon_layout(const TrayIconArt& art, int size) {
    TrayIconLayout layout;
    const Box box = pet_box(art.pet);
    layout.box_x = box.x;
    layout.box_y = box.y;
    layout.box_side = box.side;
    // An empty pet has a box side of 0, which must not reach the divisions below.
    const int side = std::max(1, int(box.side));
    auto centred_pet = [&](int scale) {
        layout.pet_scale = scale;
        // The offset is negative when the pet is larger than the picture: side 18 at size 16 gives
        // -1, and the canvas drops the outer column and row on each side.
        layout.pet_x = layout.pet_y = (size - side * scale) / 2;
    };
    if (art.minutes.empty()) {
        centred_pet(std::max(1, size / side));
        return layout;
    }
    // The pet, a gap of one art pixel, then the digits: the largest pet scale that leaves
    // room for digits, and digits up to one step larger than the pet.
    const int width = digits_width(art.minutes);
    // With a 16-pixel box the divisor is 23, so size 48 gives pet scale 2 and size 22 is raised
    // from 0 to 1.
    const int pet_scale = std::max(1, size / (side + 1 + kDigitHeight + 1));
    // Tries the largest digits first and stops at the first fit. For "24" at size 32, digit scale
    // 2 needs 16 + 1 + 10 = 27 rows and 14 columns, so it fits; at size 24 only scale 1 does.
    for (int d = pet_scale + 1; d >= 1 && layout.digit_scale == 0; --d)
        if (side * pet_scale + pet_scale + kDigitHeight * d <= size && width * d <= size)
            layout.digit_scale = d;
    if (layout.digit_scale == 0) {
        // No room for both: the digits on the pet's lower right corner.
        centred_pet(std::max(1, size / side));
        layout.digit_scale = 1;
        layout.digits_on_pet = true;
        // Leaves one pixel at the right and the bottom for the outline: "24" at size 16 starts at
        // (8, 10).
        layout.digits_x = size - width - 1;
        layout.digits_y = size - kDigitHeight - 1;
        return layout;
    }
    const int pet_px = side * pet_scale;
    // Centres pet, gap and digits as one block: at size 48 with both scales 2 it is 32 + 2 + 10 =
    // 44 rows high, so the pet starts at row 2 and the digits at row 36.
    const int top = (size - (pet_px + pet_scale + kDigitHeight * layout.digit_scale)) / 2;
    layout.pet_scale = pet_scale;
    layout.pet_x = (size - pet_px) / 2;
    layout.pet_y = top;
    layout.digits_x = (size - width * layout.digit_scale) / 2;
    layout.digits_y = top + pet_px + pet_scale;
    return layout;
}

RgbaImage tray_icon_at(const TrayIconArt& art, int size) {
    if (!art.pet.well_formed() || size <= 0) return {};
    const TrayIconLayout layout = tray_icon_layout(art, size);
    Canvas canvas(size);
    // The pet has to come first: digits placed on it must cover it, and an outline beside it goes
    // only on pixels the pet left clear.
    draw_pet(canvas, art.pet, Box{layout.box_x, layout.box_y, layout.box_side}, layout.pet_x,
             layout.pet_y, layout.pet_scale);
    if (layout.digit_scale > 0)
        draw_digits(canvas, art.minutes, art.colour, layout.digits_x, layout.digits_y,
                    layout.digit_scale, layout.digits_on_pet);
    return canvas.take();
}

std::vector<int> tray_icon_sizes(int scale, int largest) {
    std::vector<int> sizes(std::begin(kTrayIconSizes), std::end(kTrayIconSizes));
    if (scale > 1)
        for (int size : kTrayIconSizes) sizes.push_back(size * scale);
    if (largest > 0) {
        // Scale 2 with largest 24 gives a limit of 48, and the list 16, 22, 24, 32, 44, 48.
        const int limit = largest * std::max(scale, 1);
        std::erase_if(sizes, [limit](int size) { return size > limit; });
        sizes.push_back(limit);
    }
    // unique only merges neighbours, so the sort must come first; doubles arise when 16 * 2 meets
    // 32 or the limit is already listed.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

}  // namespace tandlet::platform::gtk
