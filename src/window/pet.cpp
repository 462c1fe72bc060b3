/*
 * Chooses the pet's behaviour from the timer and recent clicks, draws it and puts it on the tray.
 * A detached worker repeats this at a fixed interval and queues each frame for the main loop,
 * while a click draws a happy frame at once in the calling thread. Both paths share the atomics
 * below, which carry mood deadlines, the last interaction and the last seen session count from one
 * step to the next. Setup draws the first picture and starts the doze clock.
 */
#include "window/pet.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "timer/commands.h"

namespace tandlet::window {

// Mood deadlines in wall-clock milliseconds. They are exclusive: at the deadline itself the mood
// is over, and 0 means none was set.
std::atomic<uint64_t> HAPPY_UNTIL_MS{0};
std::atomic<uint64_t> EAT_UNTIL_MS{0};
// 0 means no interaction has been recorded, and then the pet idles but does not doze.
std::atomic<uint64_t> LAST_MENU_BAR_INTERACTION_MS{0};
std::atomic<uint32_t> LAST_COMPLETED_FOCUS_SESSIONS{kCompletedSessionsUnset};

namespace {

constexpr const char* kPetTrayId = "tandlet-tray";
constexpr const char* kProductTitle = "Tandlet";
// Relaxed order is enough because no other data is published through these atomics.
constexpr auto kRelaxed = std::memory_order_relaxed;

uint64_t saturating_add(uint64_t a, uint64_t b) {
    // Compares before adding, since the sum itself would wrap: the maximum minus 5, plus 10, gives
    // the maximum here instead of 4, which would be a deadline long past.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

PetBehavior idle_or_sleep(uint64_t now_ms) {
    const uint64_t last = LAST_MENU_BAR_INTERACTION_MS.load(kRelaxed);
    if (last == 0) return PetBehavior::Idle;
    // The wall clock can be set back. With last at 1000 and now at 900, the unsigned difference
    // would be huge and send the pet to sleep; 0 keeps it idle.
    const uint64_t since = now_ms > last ? now_ms - last : 0;
    return since > kPetDozeAfterMs ? PetBehavior::Sleep : PetBehavior::Idle;
}

std::optional<timer::TimerSnapshot> snapshot_or_none(platform::App& app) {
    auto snapshot = timer::current_managed_timer_snapshot(app);
    if (!snapshot) return std::nullopt;
    return *snapshot;
}

// Species and theme from the settings file; tomato for both when it cannot be read.
AppSettings settings_or_defaults(platform::App& app) {
    auto settings = load_app_settings(app);
    if (!settings) return default_app_settings();
    return *settings;
}

MenuBarPetFrame render_menu_bar_frame(const AppSettings& settings, PetBehavior behavior, uint64_t n,
                                      const std::optional<timer::TimerSnapshot>& snapshot) {
    // The renderer gets only a view of this text, so the string has to live until the call
    // returns.
    const std::optional<std::string> countdown = pet_countdown_text(snapshot);
    PetRgbaFrame rendered = menu_bar_pet_rgba_frame_with_render_options(
        settings.pet_species, behavior, n,
        countdown ? std::optional<std::string_view>(*countdown) : std::nullopt,
        settings.pixel_theme, false);
    std::optional<platform::TrayCountdown> shown;
    if (countdown) shown = platform::TrayCountdown{*countdown, rendered.sprite_width};
    return MenuBarPetFrame{std::move(rendered.rgba), rendered.width, rendered.height,
                           menu_bar_pet_title(snapshot), std::move(shown)};
}

platform::RgbaImage tray_image(const MenuBarPetFrame& frame) {
    return platform::RgbaImage{frame.width, frame.height, frame.rgba};
}

}  // namespace

uint64_t pet_now_ms(const platform::App& app) {
    const int64_t now = app.wall_ms();
    // A clock before 1970 counts as 0; cast directly, a negative value would become a huge time
    // beyond the mood deadlines.
    return now < 0 ? 0 : uint64_t(now);
}

PetBehavior choose_pet_behavior(uint64_t now_ms,
                                const std::optional<timer::TimerSnapshot>& snapshot) {
    // A click outranks eating, and both outrank the timer. These early returns leave the session
    // count untouched, so a session completed meanwhile is noticed when the mood ends, and the pet
    // eats then.
    if (now_ms < HAPPY_UNTIL_MS.load(kRelaxed)) return PetBehavior::Happy;
    if (now_ms < EAT_UNTIL_MS.load(kRelaxed)) return PetBehavior::Eat;
    if (!snapshot) return idle_or_sleep(now_ms);

    const uint32_t completed = snapshot->completed_focus_sessions;
    uint32_t last = LAST_COMPLETED_FOCUS_SESSIONS.load(kRelaxed);
    // The first count seen becomes the baseline: starting with 3 sessions already completed makes
    // last 3 as well, so the pet does not eat for old ones.
    if (last == kCompletedSessionsUnset) {
        LAST_COMPLETED_FOCUS_SESSIONS.store(completed, kRelaxed);
        last = completed;
    }
    // Going from 2 to 3 stores 3 and opens the eating window, which the check near the top then
    // honours on later steps. A jump of several sessions still gives one meal.
    if (completed > last) {
        LAST_COMPLETED_FOCUS_SESSIONS.store(completed, kRelaxed);
        EAT_UNTIL_MS.store(saturating_add(now_ms, kPetMoodWindowMs), kRelaxed);
        return PetBehavior::Eat;
    }
    // A reset brings the count back down: follow it without eating, or the pet would not eat
    // again until the count passed its old value.
    if (completed < last) LAST_COMPLETED_FOCUS_SESSIONS.store(completed, kRelaxed);

    switch (snapshot->phase) {
        case timer::TimerPhase::ShortBreak:
        case timer::TimerPhase::LongBreak:
            return PetBehavior::Happy;
        case timer::TimerPhase::Idle:
            return idle_or_sleep(now_ms);
        case timer::TimerPhase::Focus:
            return snapshot->is_running && !snapshot->is_paused ? PetBehavior::Walk
                                                                : PetBehavior::Idle;
    }
    return PetBehavior::Idle;
}

std::optional<std::string> pet_countdown_text(const std::optional<timer::TimerSnapshot>& snapshot) {
    if (!snapshot || snapshot->phase == timer::TimerPhase::Idle) return std::nullopt;
    const uint32_t remaining = snapshot->remaining_seconds;
    // Minutes are not split into hours: 65 seconds give "01:05" and 3600 give "60:00".
    return fmt::format("{:02}:{:02}", remaining / 60, remaining % 60);
}

std::string menu_bar_pet_title(const std::optional<timer::TimerSnapshot>& snapshot) {
    // The same test as in pet_countdown_text, so the tray shows the product name exactly when
    // there is no countdown.
    if (!snapshot || snapshot->phase == timer::TimerPhase::Idle) return kProductTitle;
    return "";
}

void mark_pet_clicked(uint64_t now_ms) {
    HAPPY_UNTIL_MS.store(saturating_add(now_ms, kPetMoodWindowMs), kRelaxed);
    LAST_MENU_BAR_INTERACTION_MS.store(now_ms, kRelaxed);
}

void AppMenuBarPetFrameTarget::apply_menu_bar_pet_frame(const MenuBarPetFrame& frame) {
    if (!app_.has_tray(kPetTrayId)) return;
    app_.set_tray_countdown(kPetTrayId, frame.countdown);
    (void)app_.set_tray_image(kPetTrayId, tray_image(frame));
    (void)app_.set_tray_title(kPetTrayId, frame.title);
}

void schedule_menu_bar_pet_frame_update(platform::App& app, MenuBarPetFrame frame) {
    // The closure owns its frame because it may run after the caller has returned. It holds app by
    // reference, so app must outlive the queued call.
    app.run_on_main([&app, frame = std::move(frame)] {
        AppMenuBarPetFrameTarget(app).apply_menu_bar_pet_frame(frame);
    });
}

MenuBarPetStep menu_bar_pet_worker_step(platform::App& app, uint64_t n) {
    const std::optional<timer::TimerSnapshot> snapshot = snapshot_or_none(app);
    const AppSettings settings = settings_or_defaults(app);
    MenuBarPetStep step;
    step.behavior = choose_pet_behavior(pet_now_ms(app), snapshot);
    step.frame = render_menu_bar_frame(settings, step.behavior, n, snapshot);
    schedule_menu_bar_pet_frame_update(app, step.frame);
    return step;
}

void spawn_menu_bar_pet_worker(platform::App& app) {
    try {
        std::thread([&app] {
            // Counting starts at 1 after a first sleep, as setup has already drawn frame 0.
            for (uint64_t n = 1;; ++n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kMenuBarPetIntervalMs));
                menu_bar_pet_worker_step(app, n);
            }
        }).detach();
    } catch (const std::system_error&) {
        // Only a failure to start the thread lands here; an exception inside the loop would be on
        // the other thread, out of this handler's reach.
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

Status setup_menu_bar_pet(platform::App& app, PetSpecies species) {
    // Launch counts as an interaction, so the pet dozes off 90 s after start at the earliest.
    LAST_MENU_BAR_INTERACTION_MS.store(pet_now_ms(app), kRelaxed);
    if (!app.has_tray(kPetTrayId)) return {};
    if (Status s = app.set_tray_title(kPetTrayId, std::string(kProductTitle)); !s) return s;
    // Uses the default theme without reading the settings file; the worker's first frame brings
    // the saved one.
    PetRgbaFrame rendered = menu_bar_pet_rgba_frame_with_render_options(
        species, PetBehavior::Idle, 0, std::nullopt, default_app_settings().pixel_theme, false);
    return app.set_tray_image(
        kPetTrayId, platform::RgbaImage{rendered.width, rendered.height, std::move(rendered.rgba)});
}

void trigger_menu_bar_pet_happy(platform::App& app) {
    // Recorded before the tray is checked and the frame drawn, so the worker's next steps stay
    // happy instead of replacing this frame with another mood.
    mark_pet_clicked(pet_now_ms(app));
    if (!app.has_tray(kPetTrayId)) return;
    const AppSettings settings = settings_or_defaults(app);
    const std::optional<timer::TimerSnapshot> snapshot = snapshot_or_none(app);
    AppMenuBarPetFrameTarget(app).apply_menu_bar_pet_frame(
        render_menu_bar_frame(settings, PetBehavior::Happy, 0, snapshot));
}

}  // namespace tandlet::window
