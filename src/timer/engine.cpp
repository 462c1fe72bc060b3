/*
 * Keeps a countdown that moves between focus and break phases, driven from outside by one tick()
 * call per second. Phase changes go through enter(), which reloads the length and clears the
 * seconds counted, while the running and paused flags are set by the caller. The flags are never
 * both true, and both are false when a phase waits to be started. There is no locking here, so
 * callers must serialise access.
 */
#include "timer/engine.h"

#include <algorithm>

namespace tandlet::timer {

std::string_view phase_name(TimerPhase phase) {
    switch (phase) {
        case TimerPhase::Idle:
            return "idle";
        case TimerPhase::Focus:
            return "focus";
        case TimerPhase::ShortBreak:
            return "shortBreak";
        case TimerPhase::LongBreak:
            return "longBreak";
    }
    return "idle";
}

Json to_json(const TimerSnapshot& s) {
    Json j = Json::object();
    j["phase"] = phase_name(s.phase);
    j["remainingSeconds"] = s.remaining_seconds;
    j["totalSeconds"] = s.total_seconds;
    j["completedFocusSessions"] = s.completed_focus_sessions;
    j["isRunning"] = s.is_running;
    j["isPaused"] = s.is_paused;
    return j;
}

// Idle shares the focus length, so the idle display already shows the period that start() will
// begin.
uint32_t TimerEngine::length_of(TimerPhase phase) const {
    switch (phase) {
        case TimerPhase::Idle:
        case TimerPhase::Focus:
            return config_.focus_seconds;
        case TimerPhase::ShortBreak:
            return config_.short_break_seconds;
        case TimerPhase::LongBreak:
            return config_.long_break_seconds;
    }
    return config_.focus_seconds;
}

void TimerEngine::enter(TimerPhase phase) {
    phase_ = phase;
    remaining_ = total_ = length_of(phase);
    counted_since_run_ = 0;
}

TimerSnapshot TimerEngine::snapshot() const {
    return {phase_, remaining_, total_, completed_, running_, paused_};
}

TimerSnapshot TimerEngine::start() {
    if (phase_ == TimerPhase::Idle) enter(TimerPhase::Focus);
    // Starting a timer that already runs keeps its count, so the seconds can still be given back
    // later.
    if (!running_) counted_since_run_ = 0;
    running_ = true;
    paused_ = false;
    return snapshot();
}

TimerSnapshot TimerEngine::pause() {
    if (running_) {
        running_ = false;
        paused_ = true;
    }
    return snapshot();
}

TimerSnapshot TimerEngine::resume() {
    if (paused_) {
        running_ = true;
        paused_ = false;
        counted_since_run_ = 0;
    }
    return snapshot();
}

TimerSnapshot TimerEngine::skip() {
    const bool was_idle = phase_ == TimerPhase::Idle;
    // From Focus this gives a short break and leaves the completed count alone; only a period that
    // ticks to its end counts. From Idle it begins Focus running, and from any other phase the
    // next one waits for start().
    enter(phase_ == TimerPhase::Focus ? TimerPhase::ShortBreak : TimerPhase::Focus);
    running_ = was_idle;
    paused_ = false;
    return snapshot();
}

TimerSnapshot TimerEngine::reset() {
    enter(TimerPhase::Idle);
    running_ = false;
    paused_ = false;
    completed_ = 0;
    return snapshot();
}

std::optional<TickResult> TimerEngine::tick() {
    if (!running_) return std::nullopt;
    TickResult result{snapshot(), {}};
    // The last second ends the phase at once, so 0 is not shown in between: with 1 left, the next
    // snapshot has the new phase at full length. A phase of length 0 also ends on its first tick.
    if (remaining_ <= 1) {
        TimerPhase next = TimerPhase::Focus;
        if (phase_ == TimerPhase::Focus) {
            completed_ += 1;  // unsigned: wraps at 2^32
            const uint32_t interval = config_.long_break_interval;
            // With an interval of 4, sessions 4 and 8 lead to a long break and the others to a
            // short one. An interval of 0 means no long breaks, and testing it first avoids a
            // remainder by zero.
            next = (interval != 0 && completed_ % interval == 0) ? TimerPhase::LongBreak
                                                                 : TimerPhase::ShortBreak;
        }
        enter(next);
        running_ = false;
        paused_ = false;
    } else {
        remaining_ -= 1;
        counted_since_run_ += 1;
    }
    result.after = snapshot();
    return result;
}

TimerSnapshot TimerEngine::apply_config(const TimerConfig& config) {
    config_ = config;
    // A running or paused phase keeps its old length; the new one applies from the next enter().
    if (!running_ && !paused_) remaining_ = total_ = length_of(phase_);
    return snapshot();
}

TimerSnapshot TimerEngine::pause_focus_giving_back(uint32_t seconds) {
    if (!running_ || phase_ != TimerPhase::Focus) return snapshot();
    // With 1400 of 1500 left, 60 counted and 100 asked for, 60 are given back and 1460 remain.
    const uint32_t given = std::min(seconds, counted_since_run_);
    // Added in 64 bits so that the sum cannot wrap before it is capped.
    remaining_ = uint32_t(std::min<uint64_t>(uint64_t(remaining_) + given, total_));
    counted_since_run_ = 0;
    return pause();
}

}  // namespace tandlet::timer
