#pragma once
// The Pomodoro state machine: phases, lengths and counts, without clock or threads.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/json.h"

namespace tandlet::timer {

enum class TimerPhase : uint8_t { Idle = 0, Focus = 1, ShortBreak = 2, LongBreak = 3 };

std::string_view phase_name(TimerPhase phase);

struct TimerConfig {
    uint32_t focus_seconds = 1500;
    uint32_t short_break_seconds = 300;
    uint32_t long_break_seconds = 900;
    uint32_t long_break_interval = 4;

    bool operator==(const TimerConfig&) const = default;
};

struct TimerSnapshot {
    TimerPhase phase = TimerPhase::Idle;
    uint32_t remaining_seconds = 1500;
    uint32_t total_seconds = 1500;
    uint32_t completed_focus_sessions = 0;
    bool is_running = false;
    bool is_paused = false;

    bool operator==(const TimerSnapshot&) const = default;
};

// Members in this exact order: phase, remainingSeconds, totalSeconds,
// completedFocusSessions, isRunning, isPaused.
Json to_json(const TimerSnapshot& snapshot);

struct TickResult {
    TimerSnapshot before;
    TimerSnapshot after;
};

class TimerEngine {
  public:
    TimerSnapshot snapshot() const;
    TimerSnapshot start();
    TimerSnapshot pause();
    TimerSnapshot resume();
    TimerSnapshot skip();
    TimerSnapshot reset();
    // Nothing when the engine was not running.
    std::optional<TickResult> tick();
    TimerSnapshot apply_config(const TimerConfig& config);
    // Pauses a counting focus period and gives back up to `seconds` of what it counted since
    // it last began counting, never more than its length. Any other state stays as it is.
    TimerSnapshot pause_focus_giving_back(uint32_t seconds);

    const TimerConfig& config() const { return config_; }

  private:
    uint32_t length_of(TimerPhase phase) const;
    void enter(TimerPhase phase);

    TimerConfig config_;
    uint32_t remaining_ = 1500;
    uint32_t total_ = 1500;
    uint32_t completed_ = 0;
    TimerPhase phase_ = TimerPhase::Idle;
    bool running_ = false;
    bool paused_ = false;
    uint32_t counted_since_run_ = 0;  // seconds ticked since the phase last began counting
};

}  // namespace tandlet::timer
