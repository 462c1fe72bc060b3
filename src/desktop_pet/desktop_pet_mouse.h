#pragma once
// Press, drag and click on the desktop pet's view (main thread). Distances are in points,
// compared squared against 25: a release within 5 points of the press, without a drag, is a
// click; a pointer more than 5 points from the press drags the panel.
#include "platform/platform.h"

namespace tandlet::desktop_pet {

// Instance data of the pet's view; all zero when the view is created.
struct DesktopPetPressState {
    double window_x = 0;
    double window_y = 0;
    double screen_x = 0;
    double screen_y = 0;
    double origin_x = 0;
    double top_y = 0;
    bool dragging = false;
};

void handle_desktop_pet_mouse(platform::App& app, DesktopPetPressState& press,
                              const platform::PetMouseEvent& event);

}  // namespace tandlet::desktop_pet
