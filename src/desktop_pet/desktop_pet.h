#pragma once
// The floating desktop pet: a 120 x 120 point panel showing the pet four times larger, with
// the countdown above it. A worker step, scheduled only while the pet is shown, renders and
// composes frames; the main thread shows them on the seam's DesktopPetSurface and handles
// press, drag and click. Positions are screen points with the origin at the bottom-left of
// the main screen, y up (the panel's top-left).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "desktop_pet/desktop_pet_canvas.h"
#include "desktop_pet/kept_layers.h"
#include "pet/pet_sprite.h"
#include "platform/platform.h"
#include "platform/scheduled_task.h"
#include "settings/settings.h"

namespace tandlet::desktop_pet {

// Managed state: the panel's top-left (whole points), visibility, frame counter and the
// generation of the last show or hide, relaxed atomics shared by the step, the display-mode
// switch and the mouse; and the worker, scheduled while the pet is visible once started.
struct DesktopPetState {
    std::atomic<int32_t> x{0};
    std::atomic<int32_t> y{96};
    std::atomic<bool> visible{false};
    std::atomic<uint64_t> frame_index{0};
    std::atomic<uint64_t> visibility_generation{0};
    std::atomic<bool> worker_started{false};
    platform::ScheduledTask worker;
    // The layers made so far, and what the panel shows (set on the main thread): a step whose
    // layers are those on screen hands nothing over.
    std::mutex layers_mutex;
    desktop_pet::KeptLayers layers;
    std::atomic<uint64_t> shown_pet_key{0};
    std::atomic<uint64_t> shown_countdown_key{0};
    std::atomic<uint64_t> shown_generation{0};
    std::atomic<int32_t> shown_x{0};
    std::atomic<int32_t> shown_y{0};
    std::atomic<bool> shown{false};
};
DesktopPetState& desktop_pet_state(platform::App& app);

// Worker to main thread: the frame as its kept layers (120 x 120 each).
struct DesktopPetFrameMessage {
    platform::DesktopPetLayers layers;
    uint64_t generation = 0;
    double x = 0;
    double y = 0;
};

// Nearest whole point, halves away from zero, within the 32-bit range.
int32_t round_to_screen_point(double value);

// The panel's top-left when shown, near the bottom-right corner: x 132 points left of the
// work area's right edge, y (the top edge, y up) the work area's top offset plus 96; then
// moved so that the whole panel lies inside the work area, since on Linux the work area
// may reach the screen's bottom (no top panel, or a bottom panel) and the plain arithmetic
// would leave up to 24 points below it. Monitor in physical pixels, top-left origin.
platform::LogicalPosition desktop_pet_show_position(const platform::Monitor& primary);

// Where the panel with top-left (x, y) goes when the monitors or their work areas change:
// the nearest place wholly inside the work area of the monitor nearest to it, as the show
// keeps it inside (the same when it is inside already). Nothing without monitors.
std::optional<platform::LogicalPosition> desktop_pet_inside_work_area(
    platform::LogicalPosition top_left, const std::vector<platform::Monitor>& monitors);
// Main thread: moves the shown panel there.
void keep_desktop_pet_on_screen(platform::App& app);

// Milliseconds between frames: 260 at speed 0, 170 at 50, 80 at 100 and above.
uint32_t desktop_pet_frame_interval_ms(uint32_t pet_speed);

// Renders one frame with these settings and hands it to the main thread.
Status schedule_desktop_pet_update_with_settings(platform::App& app,
                                                 const settings::AppSettings& settings);
// Main thread: shows the frame unless the pet is hidden or the frame is stale.
void apply_desktop_pet_frame(platform::App& app, const DesktopPetFrameMessage& message);

// Shows the pet near the bottom-right corner of the primary monitor's work area (kept
// wholly inside it), then renders a first frame and schedules the worker. Main thread
// (display-mode switch). Hiding stops the worker: a hidden pet renders nothing.
Status show_desktop_pet(platform::App& app);
Status hide_desktop_pet(platform::App& app);
Status set_desktop_pet_position(platform::App& app, double x, double y);

// The settings the worker uses: the copy of the file's, or the defaults when it cannot be
// read.
settings::AppSettings desktop_pet_worker_settings(platform::App& app);
// One pass of the worker: updates the pet when it is visible.
void desktop_pet_worker_step(platform::App& app, const settings::AppSettings& settings);
// From now on the worker runs while the pet is visible, every 80 to 260 ms by the pet speed.
void start_desktop_pet_worker(platform::App& app);

}  // namespace tandlet::desktop_pet
