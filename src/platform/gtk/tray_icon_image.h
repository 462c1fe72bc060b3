#pragma once
// The tray icon's pictures on Linux panels, which draw every icon in a square: the pet alone
// (the countdown beside it goes to the item's label), or, for panels that draw no label, the
// pet with the minutes left under it in pixel digits. Each size a panel may ask for is drawn
// at a whole-number scale of the pixel art, with square pixels, so no panel scales the art
// by a fraction.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tandlet::platform::gtk {

// The sizes offered at a display scale of 1; a larger scale adds each size times the scale.
inline constexpr int kTrayIconSizes[] = {16, 22, 24, 32, 48};

// The first `pet_width` columns of the frame (all of them when 0) in a square as high as the
// frame. A pet part wider than that (the strip a walking pet crosses) gives the square
// centred on the pet's visible pixels, so the pet walks on the spot. A malformed frame gives
// an empty image.
RgbaImage square_pet_icon(const RgbaImage& frame, uint32_t pet_width);

// "24" of "24:13": the digits before the first colon (all of them without one).
std::string countdown_minutes(std::string_view countdown);

// The colour the frame paints its countdown in (its first opaque pixel right of the pet),
// white when it has none.
std::array<uint8_t, 3> countdown_colour(const RgbaImage& frame, uint32_t pet_width);

struct TrayIconArt {
    RgbaImage pet;                                 // the whole pet in a square
    std::string minutes;                           // digits to draw under it; empty for none
    std::array<uint8_t, 3> colour{255, 255, 255};  // of the digits
};

// Where the parts of a picture go, in its pixels.
struct TrayIconLayout {
    uint32_t box_x = 0, box_y = 0, box_side = 0;  // the pet's box, in the pet's pixels
    int pet_x = 0, pet_y = 0, pet_scale = 1;
    int digits_x = 0, digits_y = 0, digit_scale = 0;  // no digits at scale 0
    bool digits_on_pet = false;                       // no room beside it
};
TrayIconLayout tray_icon_layout(const TrayIconArt& art, int size);

// The picture at `size` x `size`: the pet's box (the square's pixels that can hold the pet)
// at the largest whole-number scale that fits, and the minutes under it. Where the size has
// no room for both (16 pixels) the minutes sit on the pet's lower right corner. Empty for an
// empty pet.
RgbaImage tray_icon_at(const TrayIconArt& art, int size);

// Every size of kTrayIconSizes, and each times `scale` when it is above 1, in ascending order.
// With a `largest` size (for a panel that scales the largest picture to its icon size), none
// above it times `scale`, and that size itself.
std::vector<int> tray_icon_sizes(int scale, int largest = 0);

}  // namespace tandlet::platform::gtk
