#include "platform/gtk/tray_icon_image.h"

#include <algorithm>
#include <cstring>

namespace tandlet::platform::gtk {

namespace {

// Centre of the columns in [0, width) that hold a visible pixel; the middle when none do.
uint32_t visible_centre(const RgbaImage& frame, uint32_t width) {
    uint32_t first = width, last = 0;
    for (uint32_t x = 0; x < width; ++x)
        for (uint32_t y = 0; y < frame.height; ++y)
            if (frame.rgba[(size_t(y) * frame.width + x) * 4 + 3] != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
                break;
            }
    return first > last ? width / 2 : (first + last + 1) / 2;
}

}  // namespace

RgbaImage square_pet_icon(const RgbaImage& frame, uint32_t pet_width) {
    const uint32_t side = frame.height;
    if (frame.width == 0 || side == 0 || frame.rgba.size() != size_t(frame.width) * side * 4)
        return {};
    const uint32_t width = pet_width == 0 ? frame.width : std::min(pet_width, frame.width);
    // Columns [from, from + used) of the frame go to column `to` of the square.
    uint32_t from = 0, used = width, to = (side - std::min(width, side)) / 2;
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

}  // namespace tandlet::platform::gtk
