/*
 * Sorts pointer events on the pet's view into a panel move or a click. A press stores the pointer
 * in window and screen coordinates along with the panel's top-left corner. Drags and the release
 * are measured against that record, and moves are also written to the shared desktop pet state.
 */
#include "desktop_pet/desktop_pet_mouse.h"

#include "desktop_pet/desktop_pet.h"
#include "pet/pet.h"

namespace tandlet::desktop_pet {

namespace {

constexpr double kClickRadiusSquared = 25;

bool beyond_click_radius(const DesktopPetPressState& press, const platform::PetMouseEvent& e) {
    const double dx = e.window_x - press.window_x;
    const double dy = e.window_y - press.window_y;
    // Strictly greater: an offset of (3, 4) gives 9 + 16 = 25 and still counts as a click.
    return dx * dx + dy * dy > kClickRadiusSquared;
}

}  // namespace

void handle_desktop_pet_mouse(platform::App& app, DesktopPetPressState& press,
                              const platform::PetMouseEvent& event) {
    platform::DesktopPetSurface& surface = app.desktop_pet_surface();
    switch (event.type) {
        case platform::PetMouseType::Down: {
            const platform::Rect frame = surface.frame();
            press = DesktopPetPressState{event.window_x, event.window_y, event.screen_x,
                                         event.screen_y, frame.x,        frame.y + frame.height,
                                         false};
            return;
        }
        case platform::PetMouseType::Dragged: {
            // Tested afresh on every event: the panel follows the pointer in steps.
            if (!beyond_click_radius(press, event)) return;
            press.dragging = true;
            const double x = press.origin_x + (event.screen_x - press.screen_x);
            // The offset is taken from the press and not from the previous event, so skipped
            // events lose no distance: pressed at 200 with the top at 260, a pointer at 190 gives
            // 250.
            const double y = press.top_y + (event.screen_y - press.screen_y);
            surface.set_top_left(x, y);
            DesktopPetState& state = desktop_pet_state(app);
            state.x.store(round_to_screen_point(x), std::memory_order_relaxed);
            state.y.store(round_to_screen_point(y), std::memory_order_relaxed);
            return;
        }
        case platform::PetMouseType::Up:
            // `dragging` stays set until the release, so a drag that ends back at its start is not
            // a click.
            if (!press.dragging && !beyond_click_radius(press, event)) {
                pet::mark_pet_clicked(pet::pet_mood(app), pet::pet_now_ms(app));
                desktop_pet_state(app).frame_index.fetch_add(1, std::memory_order_relaxed);
            }
            press.dragging = false;
            return;
    }
}

}  // namespace tandlet::desktop_pet
