#pragma once
// Pauses a running focus period while the user is away (idle past the threshold, the screen
// locked, the machine asleep) and gives back what it counted since they were last active;
// tells them when they are back. The watch on the user's presence runs while a focus period
// counts, and after an away pause until the user is back; at no other time.
#include <atomic>
#include <cstdint>
#include <optional>

#include "command/command_table.h"
#include "common/json.h"
#include "platform/platform.h"
#include "timer/engine.h"

namespace tandlet::away {

inline constexpr const char* kAwayNoticeEvent = "away:notice";

// Managed state. Main thread, but for the two flags the timer's listener sets.
struct AwayState {
    // What the desktop has said since the watch started.
    bool idle = false;
    bool locked = false;
    bool asleep = false;
    // When the user was last active, by the monotonic clock (what the timer counts) and the
    // wall clock (which goes on while the machine sleeps), once they are away.
    int64_t away_since_mono_ms = 0;
    int64_t away_since_wall_ms = 0;
    std::optional<int64_t> watching_idle_ms;  // the running watch's threshold
    // The timer as the away pause left it, until the user does anything with it.
    std::optional<timer::TimerSnapshot> paused;
    bool back = false;                      // the user came back after that pause
    std::optional<int64_t> notice_minutes;  // the line the pages show, while it stands
    uint64_t pause_number = 0;              // which away pause a notification belongs to

    std::atomic<int> seen_timer{-1};  // phase and flags of the last timer change looked at
    std::atomic<bool> follow_queued{false};
};

// Start-up: from now on the watch follows the timer's changes.
void start_away_watch(platform::App& app);
// Looks at the timer and the preferences again, on the main thread, soon.
void follow_timer_later(platform::App& app);
// Main thread: what the desktop said about the user.
void on_presence_change(platform::App& app, const platform::PresenceChange& change);

// {minutes} while the line "paused while you were away" stands, else {minutes: null}.
Json away_notice_json(const AwayState& state);
// "away_notice_get" answers the line as away_notice_json does.
void register_away_notice_commands(command::CommandTable& table);

}  // namespace tandlet::away
