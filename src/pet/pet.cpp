/*
 * Turns the timer's state, the settings and the pet's shared mood into the picture on the tray
 * icon. The recurring worker takes a frame number, picks a behaviour, renders, and posts the frame
 * to the main thread if it differs from the one remembered in TrayPetState. Start-up and a tray
 * click write to the icon directly but record what they showed in the same place. PetMood and
 * TrayPetState must be registered with the application first, because both are fetched as required
 * state.
 */
#include "pet/pet.h"

#include <limits>
#include <memory>

#include <fmt/format.h>

#include "common/identity.h"
#include "timer/timer_service.h"

namespace tandlet::pet {

namespace {

constexpr const char* kPetTrayId = identity::kTrayId;
constexpr const char* kProductTitle = "Tandlet";
constexpr auto kRelaxed = std::memory_order_relaxed;

// Compares against max - b so that the sum is never formed when it would wrap; a wrapped end time
// would lie in the past.
uint64_t saturating_add(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

PetBehavior idle_or_sleep(const PetMood& mood, uint64_t now_ms) {
    const uint64_t last = mood.last_interaction_ms.load(kRelaxed);
    if (last == 0) return PetBehavior::Idle;
    // A wall clock set back can put the last interaction in the future; unsigned subtraction would
    // then give a huge age and send the pet to sleep. The test is strict: 90 000 ms after the
    // interaction is still idle, 90 001 is asleep.
    const uint64_t since = now_ms > last ? now_ms - last : 0;
    return since > kPetDozeAfterMs ? PetBehavior::Sleep : PetBehavior::Idle;
}

std::optional<timer::TimerSnapshot> snapshot_or_none(platform::App& app) {
    auto snapshot = timer::current_managed_timer_snapshot(app);
    if (!snapshot) return std::nullopt;
    return *snapshot;
}

// Species and theme for the worker, from the copy of the settings; tomato for both when the
// file cannot be read.
settings::AppSettings worker_settings(platform::App& app) {
    auto settings = settings::current_app_settings(app);
    if (!settings) return settings::default_app_settings();
    return *settings;
}

// The same, read from the file itself (a tray click).
settings::AppSettings file_settings(platform::App& app) {
    auto settings = settings::load_app_settings(app);
    if (!settings) return settings::default_app_settings();
    return *settings;
}

// The strip's walk carries the pet across and off its edge; a square icon wants it whole.
platform::RgbaImage whole_pet(settings::PetSpecies species, PetBehavior behavior, uint64_t n) {
    platform::RgbaImage pet{kSpriteHeight, kSpriteHeight,
                            std::vector<uint8_t>(size_t(kSpriteHeight) * kSpriteHeight * 4, 0)};
    draw_pet_frame(pet.rgba, species, behavior, n, SpriteCanvas{kSpriteHeight, 0});
    return pet;
}

TrayPetFrame render_tray_frame(const settings::AppSettings& settings, PetBehavior behavior,
                               uint64_t n, const std::optional<timer::TimerSnapshot>& snapshot) {
    const std::optional<std::string> countdown = pet_countdown_text(snapshot);
    PetRgbaFrame rendered =
        pet_rgba_frame(settings.pet_species, behavior, n,
                       countdown ? std::optional<std::string_view>(*countdown) : std::nullopt,
                       settings.pixel_theme, false);
    std::optional<platform::TrayCountdown> shown;
    if (countdown) shown = platform::TrayCountdown{*countdown, rendered.sprite_width};
    return TrayPetFrame{std::move(rendered.rgba), rendered.width,
                        rendered.height,          tray_pet_title(snapshot),
                        std::move(shown),         whole_pet(settings.pet_species, behavior, n)};
}

platform::RgbaImage tray_image(const TrayPetFrame& frame) {
    return platform::RgbaImage{frame.width, frame.height, frame.rgba};
}

TrayPetState& tray_pet_state(platform::App& app) {
    return app.required_state<TrayPetState>();
}

// Takes the state's mutex itself, so it must not be called with that mutex held. An empty frame
// means the icon's content is unknown, which makes the next worker frame count as a change.
void remember_on_icon(platform::App& app, std::optional<TrayPetFrame> frame) {
    TrayPetState& state = tray_pet_state(app);
    std::lock_guard lock(state.mutex);
    state.on_icon = std::move(frame);
}

}  // namespace

PetMood& pet_mood(platform::App& app) {
    return app.required_state<PetMood>();
}

uint64_t pet_now_ms(const platform::App& app) {
    const int64_t now = app.wall_ms();
    return now < 0 ? 0 : uint64_t(now);
}

// Happy outranks eating, and both outrank the timer. While either window is open the completed
// count is not looked at, so a session finished meanwhile is not lost: with 3 stored and 4
// reported during a happy window, the first call after it that has a snapshot still sees 4 > 3 and
// starts eating.
PetBehavior choose_pet_behavior(PetMood& mood, uint64_t now_ms,
                                const std::optional<timer::TimerSnapshot>& snapshot) {
    if (now_ms < mood.happy_until_ms.load(kRelaxed)) return PetBehavior::Happy;
    if (now_ms < mood.eat_until_ms.load(kRelaxed)) return PetBehavior::Eat;
    if (!snapshot) return idle_or_sleep(mood, now_ms);

    const uint32_t completed = snapshot->completed_focus_sessions;
    uint32_t last = mood.last_completed_focus_sessions.load(kRelaxed);
    // The first snapshot becomes the baseline, so sessions completed before the pet first looked,
    // say 5, do not set off a meal.
    if (last == kCompletedSessionsUnset) {
        mood.last_completed_focus_sessions.store(completed, kRelaxed);
        last = completed;
    }
    if (completed > last) {
        // Storing the count keeps the next call from taking the same rise for a new meal. At now =
        // 10 000 the window ends at 11 400, so steps at 10 550 and 11 100 still eat.
        mood.last_completed_focus_sessions.store(completed, kRelaxed);
        mood.eat_until_ms.store(saturating_add(now_ms, kPetMoodWindowMs), kRelaxed);
        return PetBehavior::Eat;
    }
    // A reset brings the count back down: follow it without eating, or the pet would not eat
    // again until the count passed its old value.
    if (completed < last) mood.last_completed_focus_sessions.store(completed, kRelaxed);

    switch (snapshot->phase) {
        case timer::TimerPhase::ShortBreak:
        case timer::TimerPhase::LongBreak:
            return PetBehavior::Happy;
        case timer::TimerPhase::Idle:
            return idle_or_sleep(mood, now_ms);
        // A paused focus phase keeps the pet idle, never asleep, however long ago the last
        // interaction was.
        case timer::TimerPhase::Focus:
            return snapshot->is_running && !snapshot->is_paused ? PetBehavior::Walk
                                                                : PetBehavior::Idle;
    }
    return PetBehavior::Idle;
}

std::optional<std::string> pet_countdown_text(const std::optional<timer::TimerSnapshot>& snapshot) {
    if (!snapshot || snapshot->phase == timer::TimerPhase::Idle) return std::nullopt;
    const uint32_t remaining = snapshot->remaining_seconds;
    // Minutes are not folded into hours: 3725 seconds give 62:05.
    return fmt::format("{:02}:{:02}", remaining / 60, remaining % 60);
}

std::string tray_pet_title(const std::optional<timer::TimerSnapshot>& snapshot) {
    if (!snapshot || snapshot->phase == timer::TimerPhase::Idle) return kProductTitle;
    return "";
}

void mark_pet_clicked(PetMood& mood, uint64_t now_ms) {
    mood.happy_until_ms.store(saturating_add(now_ms, kPetMoodWindowMs), kRelaxed);
    // Also restarts the doze delay: after a click at 10 000 the pet is happy until 11 400 and
    // cannot fall asleep before 100 001.
    mood.last_interaction_ms.store(now_ms, kRelaxed);
}

void AppTrayPetFrameTarget::apply_tray_pet_frame(const TrayPetFrame& frame) {
    if (!app_.has_tray(kPetTrayId)) return;
    app_.set_tray_countdown(kPetTrayId, frame.countdown);
    app_.set_tray_pet(kPetTrayId, frame.pet);
    const bool shown = app_.set_tray_image(kPetTrayId, tray_image(frame)).ok() &&
                       app_.set_tray_title(kPetTrayId, frame.title).ok();
    // A frame that did not reach the icon must not keep the next equal one from it.
    remember_on_icon(app_, shown ? std::optional<TrayPetFrame>(frame) : std::nullopt);
}

void schedule_tray_pet_frame_update(platform::App& app, TrayPetFrame frame) {
    // The closure owns its frame but holds app by reference, so app must outlive the queued call.
    app.run_on_main([&app, frame = std::move(frame)] {
        AppTrayPetFrameTarget(app).apply_tray_pet_frame(frame);
    });
}

TrayPetStep tray_pet_worker_step(platform::App& app, uint64_t n) {
    const std::optional<timer::TimerSnapshot> snapshot = snapshot_or_none(app);
    const settings::AppSettings settings = worker_settings(app);
    TrayPetStep step;
    step.behavior = choose_pet_behavior(pet_mood(app), pet_now_ms(app), snapshot);
    step.frame = render_tray_frame(settings, step.behavior, n, snapshot);
    TrayPetState& state = tray_pet_state(app);
    bool changes_icon = false;
    {
        // Held for the comparison alone, as applying the frame locks the same mutex again in
        // remember_on_icon.
        std::lock_guard lock(state.mutex);
        changes_icon = state.on_icon != step.frame;
    }
    // Panels redraw on every new icon: a frame like the one shown is not sent again.
    if (changes_icon) schedule_tray_pet_frame_update(app, step.frame);
    return step;
}

void start_tray_pet_worker(platform::App& app) {
    // Shared because the callback reads and rewrites the deadline on each run. The first run comes
    // one interval after the start.
    auto deadline = std::make_shared<int64_t>(app.monotonic_ms() + kTrayPetIntervalMs);
    tray_pet_state(app).worker.start(
        app.scheduler(), *deadline, [&app, deadline]() -> std::optional<int64_t> {
            uint64_t n = 0;
            {
                TrayPetState& state = tray_pet_state(app);
                // Released before the step below, which locks this non-recursive mutex itself and
                // would deadlock.
                std::lock_guard lock(state.mutex);
                n = state.next_frame++;
            }
            tray_pet_worker_step(app, n);
            *deadline =
                platform::following_deadline(*deadline, kTrayPetIntervalMs, app.monotonic_ms());
            return *deadline;
        });
}

Status setup_tray_pet(platform::App& app, settings::PetSpecies species) {
    // Launch counts as an interaction, so the pet dozes off 90 s after start at the earliest.
    pet_mood(app).last_interaction_ms.store(pet_now_ms(app), kRelaxed);
    if (!app.has_tray(kPetTrayId)) return {};
    if (Status s = app.set_tray_title(kPetTrayId, std::string(kProductTitle)); !s) return s;
    // The theme only colours the countdown, and there is none here, so the default theme does for
    // every user.
    PetRgbaFrame rendered = pet_rgba_frame(species, PetBehavior::Idle, 0, std::nullopt,
                                           settings::default_app_settings().pixel_theme, false);
    // Copies the pixels, because rendered gives its own away to the icon further down.
    TrayPetFrame frame{rendered.rgba,
                       rendered.width,
                       rendered.height,
                       kProductTitle,
                       {},
                       whole_pet(species, PetBehavior::Idle, 0)};
    app.set_tray_pet(kPetTrayId, frame.pet);
    if (Status s = app.set_tray_image(
            kPetTrayId,
            platform::RgbaImage{rendered.width, rendered.height, std::move(rendered.rgba)});
        !s)
        return s;
    remember_on_icon(app, std::move(frame));
    return {};
}

void trigger_tray_pet_happy(platform::App& app) {
    // Done before the tray is looked for, so the shared mood records the click even without an
    // icon. It also keeps the worker on Happy for the rest of the window.
    mark_pet_clicked(pet_mood(app), pet_now_ms(app));
    if (!app.has_tray(kPetTrayId)) return;
    const settings::AppSettings settings = file_settings(app);
    const std::optional<timer::TimerSnapshot> snapshot = snapshot_or_none(app);
    AppTrayPetFrameTarget(app).apply_tray_pet_frame(
        render_tray_frame(settings, PetBehavior::Happy, 0, snapshot));
}

}  // namespace tandlet::pet
