/*
 * Keeps the floating pet's panel in step with the timer, the settings and the monitors. An update
 * picks the behaviour and countdown, takes the layers from the kept ones and queues a message to
 * the main thread, where the panel is created if needed and changed. DesktopPetState joins the two
 * sides: each show or hide raises visibility_generation, which makes earlier frames stale, and the
 * shown_ fields record what the panel holds. Repeated updates need both a visible pet and a call
 * of start_desktop_pet_worker, in either order.
 */
#include "desktop_pet/desktop_pet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "common/rounding.h"
#include "desktop_pet/desktop_pet_mouse.h"
#include "desktop_pet/fullscreen_preference.h"
#include "pet/pet.h"
#include "timer/timer_service.h"

namespace tandlet::desktop_pet {

namespace {

// Enough for values that are each read on their own; the layers are guarded by layers_mutex or
// travel inside the message.
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr double kPanel = kDesktopPetSize;
constexpr double kRightInset = 96 + 12 + 24;  // 132 points from the right edge
constexpr double kTopOffset = 96;
// The worker runs up to 12 times a second: it looks for outside edits of the settings file
// once a second (the program's own saves reach it at once).
constexpr std::chrono::milliseconds kSettingsRecheck{1000};

// A snapshot that cannot be read counts as no timer, so the pet goes on without one.
std::optional<timer::TimerSnapshot> snapshot_or_none(platform::App& app) {
    auto snapshot = timer::current_managed_timer_snapshot(app);
    if (!snapshot) return std::nullopt;
    return *snapshot;
}

// Schedules the worker from now, one frame interval out.
void schedule_worker(platform::App& app, DesktopPetState& state, uint32_t pet_speed) {
    // Shared by pointer because the lambda is not mutable and must carry the deadline from one run
    // to the next. Each run takes the interval from fresh settings, so a changed pet speed takes
    // effect without a new schedule.
    auto deadline =
        std::make_shared<int64_t>(app.monotonic_ms() + desktop_pet_frame_interval_ms(pet_speed));
    state.worker.start(app.scheduler(), *deadline, [&app, deadline]() -> std::optional<int64_t> {
        const settings::AppSettings settings = desktop_pet_worker_settings(app);
        desktop_pet_worker_step(app, settings);
        *deadline = platform::following_deadline(
            *deadline, desktop_pet_frame_interval_ms(settings.pet_speed), app.monotonic_ms());
        return *deadline;
    });
}

}  // namespace

DesktopPetState& desktop_pet_state(platform::App& app) {
    return app.required_state<DesktopPetState>();
}

int32_t round_to_screen_point(double value) {
    return round_to_int32(value);
}

// On a 1920 x 1080 screen at scale 1 whose work area is the whole screen, x is 1920 - 132 = 1788
// and y starts at 96; the panel would reach 24 points below the bottom, so y becomes 120. With a
// 27 pixel top panel y is 27 + 96 = 123 and stays.
platform::LogicalPosition desktop_pet_show_position(const platform::Monitor& primary) {
    const double s = std::max(primary.scale_factor, 1.0);
    const platform::WorkArea& work = primary.work_area;
    const double left = work.position.x / s;
    const double width = work.size.width / s;
    double x = left + std::max(width - kRightInset, 0.0);
    double y = work.position.y / s + kTopOffset;

    // The work area in screen points, y up from the bottom of the main screen.
    const double screen_bottom = double(primary.position.y) + double(primary.size.height);
    const double work_top = (screen_bottom - work.position.y) / s;
    const double work_bottom = (screen_bottom - work.position.y - double(work.size.height)) / s;
    // The order of min and max decides when the work area is smaller than the panel: the left edge
    // wins for x and the top edge for y, so the top-left corner stays inside.
    x = std::max(std::min(x, left + width - kPanel), left);
    y = std::min(std::max(y, work_bottom + kPanel), work_top);
    return {x, y};
}

std::optional<platform::LogicalPosition> desktop_pet_inside_work_area(
    platform::LogicalPosition top_left, const std::vector<platform::Monitor>& monitors) {
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const platform::Monitor& m) { return m.primary; });
    // With no monitor marked as primary the first one stands in; the second test can then be true
    // only for an empty list.
    if (primary == monitors.end()) primary = monitors.begin();
    if (primary == monitors.end()) return std::nullopt;
    // Screen points count up from the bottom of the main screen.
    const double screen_bottom = double(primary->position.y) + double(primary->size.height);
    std::optional<platform::LogicalPosition> best;
    double best_distance = 0;
    // Clamps the corner into each work area and keeps the result that moved least. With areas from
    // 0 to 1920 and from 1920 to 3840, a corner at x 1850 goes to 1800 in the first (50 away) or
    // 1920 in the second (70 away), so 1800 is kept.
    for (const platform::Monitor& m : monitors) {
        const double s = std::max(m.scale_factor, 1.0);
        const double left = m.work_area.position.x / s;
        const double right = left + m.work_area.size.width / s;
        const double top = (screen_bottom - m.work_area.position.y) / s;
        const double bottom = top - m.work_area.size.height / s;
        const double x = std::max(std::min(top_left.x, right - kPanel), left);
        const double y = std::min(std::max(top_left.y, bottom + kPanel), top);
        const double distance = std::hypot(x - top_left.x, y - top_left.y);
        // The strict comparison keeps the earlier monitor of the list on a tie.
        if (!best || distance < best_distance) {
            best = platform::LogicalPosition{x, y};
            best_distance = distance;
        }
    }
    return best;
}

void keep_desktop_pet_on_screen(platform::App& app) {
    DesktopPetState& state = desktop_pet_state(app);
    platform::DesktopPetSurface& surface = app.desktop_pet_surface();
    if (!state.visible.load(kRelaxed) || !surface.exists()) return;
    const platform::Rect frame = surface.frame();
    // The frame's y is its lower edge, so the height is added to get the top-left corner that the
    // stored position means.
    const platform::LogicalPosition at{frame.x, frame.y + frame.height};
    const auto inside = desktop_pet_inside_work_area(at, app.monitors());
    if (!inside) return;
    // Even in place the position is stored afresh: the main screen, which the points count
    // from, may have changed.
    (void)set_desktop_pet_position(app, inside->x, inside->y);
}

// The division drops the fraction: speed 33 gives 297 / 5 = 59, so 201 ms. The cap at 100 also
// keeps the unsigned subtraction from wrapping, which it would do from speed 145 on.
uint32_t desktop_pet_frame_interval_ms(uint32_t pet_speed) {
    return 260 - 9 * std::min<uint32_t>(pet_speed, 100) / 5;
}

Status schedule_desktop_pet_update_with_settings(platform::App& app,
                                                 const settings::AppSettings& settings) {
    DesktopPetState& state = desktop_pet_state(app);
    const std::optional<timer::TimerSnapshot> snapshot = snapshot_or_none(app);
    const pet::PetBehavior behavior =
        pet::choose_pet_behavior(pet::pet_mood(app), pet::pet_now_ms(app), snapshot);
    std::optional<std::string> countdown;
    if (settings.show_desktop_pet_countdown) countdown = pet::pet_countdown_text(snapshot);
    // fetch_add returns the old count, so n starts at 1 and no two updates share a number.
    const uint64_t n = state.frame_index.fetch_add(1, kRelaxed) + 1;

    DesktopPetFrameMessage message;
    // Read before the layers are made: a show or hide that comes during that work leaves this
    // frame with an old generation, and the main thread drops it.
    message.generation = state.visibility_generation.load(kRelaxed);
    {
        std::lock_guard lock(state.layers_mutex);
        const desktop_pet::KeptLayer band =
            countdown ? state.layers.countdown(*countdown, settings.pixel_theme)
                      : desktop_pet::KeptLayer{};
        // Made after the band, because the pet's place depends on whether the band has an image.
        const desktop_pet::KeptLayer pet = state.layers.pet(
            settings.pet_species, behavior, n, band.image != nullptr, settings.pet_opacity);
        message.layers = {pet.key, pet.image, band.key, band.image};
    }
    message.x = state.x.load(kRelaxed);
    message.y = state.y.load(kRelaxed);
    // The panel shows this picture at this place already: nothing to hand over.
    if (state.shown.load(kRelaxed) && state.shown_generation.load(kRelaxed) == message.generation &&
        state.shown_pet_key.load(kRelaxed) == message.layers.pet_key &&
        state.shown_countdown_key.load(kRelaxed) == message.layers.countdown_key &&
        state.shown_x.load(kRelaxed) == message.x && state.shown_y.load(kRelaxed) == message.y)
        return {};
    // The seam's hand-over queues and cannot fail, so there is no error to report here.
    app.run_on_main(
        [&app, message = std::move(message)] { apply_desktop_pet_frame(app, message); });
    return {};
}

void apply_desktop_pet_frame(platform::App& app, const DesktopPetFrameMessage& message) {
    // A frame finished before the last show or hide is never shown.
    DesktopPetState& state = desktop_pet_state(app);
    if (!state.visible.load(kRelaxed)) return;
    if (message.generation != state.visibility_generation.load(kRelaxed)) return;
    platform::DesktopPetSurface& surface = app.desktop_pet_surface();
    if (!surface.exists()) {
        // nothing to show this frame; the next one retries
        if (!surface.create(platform::merged_desktop_pet_image(message.layers))) return;
        // The press state lives as long as the handler, so a press and the drag or release after
        // it share one record.
        surface.set_mouse_handler([&app, press = std::make_shared<DesktopPetPressState>()](
                                      const platform::PetMouseEvent& event) {
            handle_desktop_pet_mouse(app, *press, event);
        });
        surface.set_screen_change_handler([&app] { keep_desktop_pet_on_screen(app); });
    }
    // True for the first frame after a show, since the show has raised the generation; later
    // frames of that show skip the read.
    if (message.generation != state.shown_generation.load(kRelaxed)) {
        // Each show reads the preference afresh, as it does the settings.
        auto hides = desktop_pet::read_hides_for_fullscreen(app);
        surface.set_hides_for_fullscreen(hides ? *hides : desktop_pet::kHidesForFullscreenDefault);
    }
    // Picture and place are set before the panel comes to the front, so it does not appear with
    // the old ones.
    surface.set_layers(message.layers);
    surface.set_top_left(message.x, message.y);
    surface.order_front();
    // Recorded only here, once the panel has the frame. A frame dropped above leaves these fields
    // alone, so the next update does not take it for shown.
    state.shown_pet_key.store(message.layers.pet_key, kRelaxed);
    state.shown_countdown_key.store(message.layers.countdown_key, kRelaxed);
    state.shown_generation.store(message.generation, kRelaxed);
    state.shown_x.store(round_to_screen_point(message.x), kRelaxed);
    state.shown_y.store(round_to_screen_point(message.y), kRelaxed);
    state.shown.store(true, kRelaxed);
}

Status set_desktop_pet_position(platform::App& app, double x, double y) {
    DesktopPetState& state = desktop_pet_state(app);
    state.x.store(round_to_screen_point(x), kRelaxed);
    state.y.store(round_to_screen_point(y), kRelaxed);
    // The panel moves without waiting for a frame. The shown_ fields keep the old place, so if the
    // whole-point position changed, the next update sees the difference and sends a frame.
    app.run_on_main([&app, x, y] {
        platform::DesktopPetSurface& surface = app.desktop_pet_surface();
        if (surface.exists()) surface.set_top_left(x, y);
    });
    return {};
}

Status hide_desktop_pet(platform::App& app) {
    DesktopPetState& state = desktop_pet_state(app);
    // Visibility and generation change before the panel is ordered out, so a frame still queued
    // fails the checks in apply_desktop_pet_frame and cannot bring it back. The shown flag stays
    // true, but the next show has another generation and its first frame is sent all the same.
    state.visible.store(false, kRelaxed);
    state.visibility_generation.fetch_add(1, kRelaxed);
    state.worker.stop();
    app.run_on_main([&app] {
        platform::DesktopPetSurface& surface = app.desktop_pet_surface();
        if (surface.exists()) surface.order_out();
    });
    return {};
}

Status show_desktop_pet(platform::App& app) {
    // Without a primary monitor the pet appears at the position stored last.
    if (std::optional<platform::Monitor> primary = app.primary_monitor()) {
        const platform::LogicalPosition at = desktop_pet_show_position(*primary);
        if (Status s = set_desktop_pet_position(app, at.x, at.y); !s) return s;
    }
    DesktopPetState& state = desktop_pet_state(app);
    // Both must be set before the update below: its frame carries the new generation and is
    // applied only while visible is true.
    state.visible.store(true, kRelaxed);
    state.visibility_generation.fetch_add(1, kRelaxed);
    auto loaded = settings::load_app_settings(app);  // the show reads the file itself
    const settings::AppSettings settings = loaded ? *loaded : settings::default_app_settings();
    // Before start_desktop_pet_worker has run, a show draws its single frame and schedules
    // nothing.
    if (state.worker_started.load(kRelaxed)) schedule_worker(app, state, settings.pet_speed);
    return schedule_desktop_pet_update_with_settings(app, settings);
}

settings::AppSettings desktop_pet_worker_settings(platform::App& app) {
    auto settings = settings::current_app_settings(app, kSettingsRecheck);
    if (!settings) return settings::default_app_settings();
    return *settings;
}

void desktop_pet_worker_step(platform::App& app, const settings::AppSettings& settings) {
    // Tested before any rendering, so a step that finds the pet hidden costs no frame and does not
    // advance frame_index.
    if (!desktop_pet_state(app).visible.load(kRelaxed)) return;
    (void)schedule_desktop_pet_update_with_settings(app, settings);
}

void start_desktop_pet_worker(platform::App& app) {
    DesktopPetState& state = desktop_pet_state(app);
    // A pet already shown gets its worker here; one shown later gets it from show_desktop_pet,
    // which reads this flag.
    state.worker_started.store(true, kRelaxed);
    if (state.visible.load(kRelaxed))
        schedule_worker(app, state, desktop_pet_worker_settings(app).pet_speed);
}

}  // namespace tandlet::desktop_pet
