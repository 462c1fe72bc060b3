#pragma once
// The timer service: owns the one engine behind a poisonable lock, publishes every change
// as `timer:tick`, and runs the once-a-second worker with its phase-end sequence.
#include <functional>
#include <optional>
#include <string>

#include "command/command_table.h"
#include "common/poison_mutex.h"
#include "common/result.h"
#include "platform/platform.h"
#include "timer/engine.h"
#include "timer/tick_schedule.h"

namespace tandlet::timer {

// Managed state: one mutex over the one engine of the process, and the worker's schedule,
// which follows the engine under that lock.
struct TimerState {
    PoisonMutex<TimerEngine> engine;
    TickSchedule schedule;
    // Tells the user of a phase that ended by itself, after the period is recorded and before
    // the pages hear of it. Set once by start-up, before the timer first runs; the timer knows
    // nothing of how the user is told.
    std::function<void(platform::App&, const TimerSnapshot&)> announce_phase_end;
    // Follows the engine, under the timer lock and in the order of the changes, with the
    // snapshot after every command and every tick that ends a phase. Set once by start-up, for what
    // must keep in step with the timer; it must never wait (slow work goes to the background
    // queue).
    std::function<void(platform::App&, const TimerSnapshot&)> changed;
};

inline constexpr const char* kTimerUnavailable = "Timer state is unavailable";

using EngineOperation = std::function<TimerSnapshot(TimerEngine&)>;

// Applies the operation under the lock and publishes `timer:tick` while still holding it.
Result<TimerSnapshot> mutate_and_emit(platform::App& app, TimerState& state,
                                      const EngineOperation& operation);
Result<TimerSnapshot> apply_timer_config_and_emit(platform::App& app, TimerState& state,
                                                  const TimerConfig& config);
Result<TimerSnapshot> timer_get_state(TimerState& state);
// Pauses a counting focus period as `timer_pause` does, giving back up to `seconds` it counted
// since it last began counting. Nothing, and nothing published, when no focus period counts.
Result<std::optional<TimerSnapshot>> pause_focus_giving_back(platform::App& app, TimerState& state,
                                                             uint32_t seconds);
// Ends the program when TimerState was never registered.
Result<TimerSnapshot> current_managed_timer_snapshot(platform::App& app);

struct TickOutcome {
    // Empty when the timer was not running.
    Result<std::optional<TickResult>> result = std::optional<TickResult>{};
    std::optional<std::string> publish_error;
};
TickOutcome mutate_timer_and_emit(TimerState& state, platform::App& app);

// One pass of the timer worker: one tick, and at a phase end the recording, notification
// and announcement, handed to the background in that order. Returns the snapshot after the
// tick, or nothing when the timer was not running or is unavailable.
std::optional<TimerSnapshot> timer_worker_step(platform::App& app);
// From now on the worker is scheduled while the timer runs, one pass for every second due.
void start_timer_worker(platform::App& app);

void register_timer_commands(command::CommandTable& table);

}  // namespace tandlet::timer
