#pragma once
// The pet in the tray icon: its shared mood, the rule that picks what it is doing, the
// 550 ms worker step that renders a frame and hands it to the main thread when the icon
// changes, the start-up frame and the happy trigger of a tray click.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "pet/pet_sprite.h"
#include "platform/platform.h"
#include "platform/scheduled_task.h"
#include "settings/settings.h"
#include "timer/engine.h"

namespace tandlet::pet {

inline constexpr uint32_t kCompletedSessionsUnset = UINT32_MAX;

// Managed state: the mood shared by the tray pet and the desktop pet, in wall-clock
// milliseconds, read and written by their steps and click handlers as relaxed atomics.
struct PetMood {
    std::atomic<uint64_t> happy_until_ms{0};
    std::atomic<uint64_t> eat_until_ms{0};
    std::atomic<uint64_t> last_interaction_ms{0};  // 0 = never
    std::atomic<uint32_t> last_completed_focus_sessions{kCompletedSessionsUnset};
};
PetMood& pet_mood(platform::App& app);

inline constexpr uint64_t kPetMoodWindowMs = 1400;
inline constexpr uint64_t kPetDozeAfterMs = 90'000;
inline constexpr uint32_t kTrayPetIntervalMs = 550;

// Wall clock for moods: 0 before the epoch.
uint64_t pet_now_ms(const platform::App& app);

// One decision of the behaviour rule at `now`; may store the completed count and start an
// eat window. The snapshot is empty when the timer state could not be read.
PetBehavior choose_pet_behavior(PetMood& mood, uint64_t now_ms,
                                const std::optional<timer::TimerSnapshot>& snapshot);

// "MM:SS" (minutes at least two digits) for a snapshot that is not idle; otherwise nothing.
std::optional<std::string> pet_countdown_text(const std::optional<timer::TimerSnapshot>& snapshot);
// Empty while a phase is shown, "Tandlet" otherwise.
std::string tray_pet_title(const std::optional<timer::TimerSnapshot>& snapshot);

// Happy for 1.4 s from now and counts as an interaction (tray and desktop pet clicks).
void mark_pet_clicked(PetMood& mood, uint64_t now_ms);

struct TrayPetFrame {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = kSpriteHeight;
    std::optional<std::string> title;
    // The countdown painted beside the pet, for trays that show it as text instead.
    std::optional<platform::TrayCountdown> countdown;
    // The pet alone and whole, 18 x 18 and standing still, for trays that draw square icons.
    platform::RgbaImage pet;

    bool operator==(const TrayPetFrame&) const = default;
};

// Managed state of the tray pet's worker: its frame counter, the frame on the icon (so an
// unchanged frame is not handed over again) and its schedule.
struct TrayPetState {
    std::mutex mutex;
    uint64_t next_frame = 1;              // the worker's counter, starting at 1
    std::optional<TrayPetFrame> on_icon;  // what the icon shows now
    platform::ScheduledTask worker;
};

class TrayPetFrameTarget {
  public:
    virtual ~TrayPetFrameTarget() = default;
    // Main thread.
    virtual void apply_tray_pet_frame(const TrayPetFrame& frame) = 0;
};

// The application handle as frame target: countdown, image and title on the tray icon
// "tandlet-tray", dropped when the icon is missing, errors ignored; the frame on the icon is
// remembered.
class AppTrayPetFrameTarget : public TrayPetFrameTarget {
  public:
    explicit AppTrayPetFrameTarget(platform::App& app) : app_(app) {}
    void apply_tray_pet_frame(const TrayPetFrame& frame) override;

  private:
    platform::App& app_;
};

// Hands the frame to the main thread, where the application handle applies it.
void schedule_tray_pet_frame_update(platform::App& app, TrayPetFrame frame);

struct TrayPetStep {
    PetBehavior behavior = PetBehavior::Idle;
    TrayPetFrame frame;
};
// One pass of the worker: snapshot, settings, rule, render, and the hand-over when the frame
// differs from the one on the icon.
TrayPetStep tray_pet_worker_step(platform::App& app, uint64_t n);
// Schedules the worker every 550 ms on the main loop; its frame counter starts at 1.
void start_tray_pet_worker(platform::App& app);

// Start-up frame (set-up hook, right after the tray): records the launch as an interaction,
// titles the icon "Tandlet" and shows the idle pet. Errors of the icon are returned.
Status setup_tray_pet(platform::App& app, settings::PetSpecies species);
// Tray click (main thread): happy for 1.4 s and the icon changes at once.
void trigger_tray_pet_happy(platform::App& app);

}  // namespace tandlet::pet
