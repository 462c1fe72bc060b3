#pragma once
// The tray icon's picture on Linux panels, which draw every icon in a square: the pet alone,
// cut from the tray frame (the countdown beside it becomes the item's label), in a square
// picture so that no panel squeezes it.
#include <cstdint>

#include "platform/platform.h"

namespace tandlet::platform::gtk {

// The first `pet_width` columns of the frame (all of them when 0) in a square as high as the
// frame. A pet part wider than that (the strip a walking pet crosses) gives the square
// centred on the pet's visible pixels, so the pet walks on the spot. A malformed frame gives
// an empty image.
RgbaImage square_pet_icon(const RgbaImage& frame, uint32_t pet_width);

}  // namespace tandlet::platform::gtk
