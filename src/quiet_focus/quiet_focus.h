#pragma once
// A quiet desktop while the user focuses: Do Not Disturb on while a focus period runs and put
// back as it was when the period pauses, ends, is skipped or reset, and when the program
// ends; the music that played when a focus period ran out paused for the break and resumed
// when the next focus period starts; the phase-end chime where the notification server plays
// no sound.
//
// What the desktop's switch must go back to is written to a small file before the switch is
// turned, so a run that died with Do Not Disturb on is undone at the next start.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/platform.h"
#include "quiet_focus/preferences.h"
#include "timer/engine.h"

namespace tandlet::quiet_focus {

inline constexpr const char* kRestoreFileName = "quiet-focus-restore.json";

// Managed state. The timer's changes arrive under the timer lock and must not wait: the work
// with the desktop goes to the application's background queue, which runs it in order, so
// the switch is back before the phase-end notification that follows it in that queue.
class QuietFocusState {
  public:
    explicit QuietFocusState(platform::App& app) : app_(app) {}
    // The program ends: Do Not Disturb goes back as it was.
    ~QuietFocusState();
    QuietFocusState(const QuietFocusState&) = delete;
    QuietFocusState& operator=(const QuietFocusState&) = delete;

    // Start-up: puts back what a run that died left changed, then takes the preferences.
    void start();

    Preferences preferences() const;
    // The preferences were saved: Do Not Disturb follows the new choice at once.
    void preferences_changed(const Preferences& preferences);

    // Every change of the timer, under its lock, in order.
    void timer_changed(const timer::TimerSnapshot& after);

    // A focus period ran out (background): the players that play now are paused.
    void pause_music_for_break();
    // After the phase-end notification was posted (background): plays the chime where the
    // notification server does not play the notification's sound itself.
    void chime_if_unheard(const std::string& sound);

  private:
    // Background work; one at a time.
    void quiet_desktop();
    void restore_desktop();
    void resume_music();
    std::optional<std::filesystem::path> restore_file() const;

    platform::App& app_;
    mutable std::mutex mutex_;  // guards preferences_ and focus_running_
    Preferences preferences_;
    bool focus_running_ = false;

    std::mutex desktop_mutex_;                 // guards what follows: the work with the desktop
    std::optional<Json> restore_to_;           // set while Do Not Disturb is on through us
    std::vector<std::string> paused_players_;  // the players we paused, to resume
};

// Whether a snapshot is a focus period that counts down.
bool focus_running(const timer::TimerSnapshot& snapshot);

}  // namespace tandlet::quiet_focus
