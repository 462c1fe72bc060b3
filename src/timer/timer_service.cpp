/*
 * Connects the engine to the rest of the program. Commands and other callers change it through
 * mutate_and_emit, while the scheduled worker ticks it through mutate_timer_and_emit; both hold
 * the engine lock until the event is sent, so events leave in the order of the changes. A phase
 * that ends by ticking also queues background work that records, announces and publishes it.
 * TimerState must be registered before the worker starts, because a missing one aborts the
 * program.
 */
#include "timer/timer_service.h"

#include <cstdio>
#include <cstdlib>

#include "common/diagnostics.h"
#include "history/recorder.h"

namespace tandlet::timer {

namespace {

constexpr const char* kTick = "timer:tick";
constexpr const char* kPhaseChanged = "timer:phase-changed";

TimerState& managed_timer_state(platform::App& app) {
    TimerState* state = app.state<TimerState>();
    if (!state) {
        std::fputs("TimerState is not registered with the application\n", stderr);
        std::abort();
    }
    return *state;
}

// The phase-end sequence of the worker, run without the timer lock and off the main thread
// (the database and the notification service may keep it waiting). The order stays: a page
// that reloads on the announcement finds the new row.
void on_phase_end(platform::App& app, const TimerSnapshot& before, const TimerSnapshot& after) {
    // A period that was skipped does not come here, since only the worker's tick calls this
    // function.
    const bool focus_completed =
        before.phase == TimerPhase::Focus &&
        (after.phase == TimerPhase::ShortBreak || after.phase == TimerPhase::LongBreak);
    // The period's row names the moment it ended, however long the queue takes.
    std::optional<history::NewFocusSession> completed;
    // The length comes from the snapshot before the tick, because the one after it already carries
    // the length of the break.
    if (focus_completed) completed = history::completed_focus_session(app, before.total_seconds);
    // The snapshots travel by value because the work runs after this call returns; app is held by
    // reference and must outlive the queue.
    app.run_in_background([&app, completed = std::move(completed), after] {
        // A row that cannot be written now is kept and written later.
        if (Status recorded = history::record_phase_end(app, completed); !recorded)
            report_failure("focus session recording failed", recorded.error());
        // Looked up again when the work runs; without a state or a callback the announcement is
        // left out and the event still goes out.
        if (const TimerState* state = app.state<TimerState>(); state && state->announce_phase_end)
            state->announce_phase_end(app, after);
        (void)app.emit(kPhaseChanged, to_json(after));
    });
}

}  // namespace

Result<TimerSnapshot> mutate_and_emit(platform::App& app, TimerState& state,
                                      const EngineOperation& operation) {
    auto engine = state.engine.lock();
    if (!engine) return fail(kTimerUnavailable);
    // Read before the operation so that the schedule hears only of real transitions. Starting a
    // timer that already runs must not restart its clock, which would throw away the part of the
    // second already passed.
    const bool was_running = (*engine)->snapshot().is_running;
    TimerSnapshot snapshot = operation(**engine);
    if (state.changed) state.changed(app, snapshot);
    Status published = app.emit(kTick, to_json(snapshot));
    if (snapshot.is_running != was_running) state.schedule.running_changed(snapshot.is_running);
    engine.reset();
    // The engine has changed by now and nothing is rolled back: this error concerns the event
    // alone.
    if (!published) return fail("Failed to emit timer event: " + published.error());
    return snapshot;
}

Result<TimerSnapshot> apply_timer_config_and_emit(platform::App& app, TimerState& state,
                                                  const TimerConfig& config) {
    return mutate_and_emit(app, state,
                           [&config](TimerEngine& e) { return e.apply_config(config); });
}

Result<std::optional<TimerSnapshot>> pause_focus_giving_back(platform::App& app, TimerState& state,
                                                             uint32_t seconds) {
    {
        // The first look keeps a call without a counting focus period from publishing anything.
        // The scope ends the lock before mutate_and_emit takes it again.
        auto engine = state.engine.lock();
        if (!engine) return fail(kTimerUnavailable);
        const TimerSnapshot now = (*engine)->snapshot();
        if (now.phase != TimerPhase::Focus || !now.is_running)
            return std::optional<TimerSnapshot>{};
    }
    // Checked again under the lock that pauses: a tick may end the period in between.
    const TimerSnapshot snapshot = TRY(mutate_and_emit(
        app, state, [seconds](TimerEngine& e) { return e.pause_focus_giving_back(seconds); }));
    // If the period ended between the two locks, the snapshot shows a stopped break and the caller
    // gets nothing.
    if (snapshot.is_running || !snapshot.is_paused || snapshot.phase != TimerPhase::Focus)
        return std::optional<TimerSnapshot>{};
    return std::optional<TimerSnapshot>{snapshot};
}

Result<TimerSnapshot> timer_get_state(TimerState& state) {
    auto engine = state.engine.lock();
    if (!engine) return fail(kTimerUnavailable);
    return (*engine)->snapshot();
}

Result<TimerSnapshot> current_managed_timer_snapshot(platform::App& app) {
    return timer_get_state(managed_timer_state(app));
}

// Does not touch the schedule, unlike mutate_and_emit: when a tick ends a phase the engine stops,
// and the worker's false answer then ends the run without a further deadline.
TickOutcome mutate_timer_and_emit(TimerState& state, platform::App& app) {
    TickOutcome outcome;
    auto engine = state.engine.lock();
    if (!engine) {
        outcome.result = fail(kTimerUnavailable);
        return outcome;
    }
    // Empty when a command stopped the timer before this pass got the lock; nothing is published
    // then.
    std::optional<TickResult> tick = (*engine)->tick();
    if (tick) {
        if (state.changed && tick->after.phase != tick->before.phase)
            state.changed(app, tick->after);
        if (Status published = app.emit(kTick, to_json(tick->after)); !published)
            outcome.publish_error = "Failed to emit timer event: " + published.error();
    }
    engine.reset();
    // A failed event travels separately in publish_error, so the tick still counts and a phase end
    // is still recorded.
    outcome.result = tick;
    return outcome;
}

std::optional<TimerSnapshot> timer_worker_step(platform::App& app) {
    TickOutcome outcome = mutate_timer_and_emit(managed_timer_state(app), app);
    if (outcome.publish_error) report_failure("timer tick event failed", *outcome.publish_error);
    // Two cases end here: the lock was unavailable, or it was taken and the timer was not running.
    if (!outcome.result || !outcome.result.value()) return std::nullopt;
    const TickResult& tick = *outcome.result.value();
    if (tick.before.phase != tick.after.phase) on_phase_end(app, tick.before, tick.after);
    return tick.after;
}

void start_timer_worker(platform::App& app) {
    TimerState& state = managed_timer_state(app);
    // Enabling comes first, because running_changed does nothing until the schedule knows the app.
    state.schedule.enable(app, [&app] {
        std::optional<TimerSnapshot> after = timer_worker_step(app);
        return after && after->is_running;
    });
    // An engine that already runs makes no further transition to start the schedule, so it is
    // started here, under the engine lock as running_changed expects.
    if (auto engine = state.engine.lock())
        if ((*engine)->snapshot().is_running) state.schedule.running_changed(true);
}

void register_timer_commands(command::CommandTable& table) {
    // Wraps one engine operation as a command handler. The operation is copied into the handler,
    // which lives on in the table after this function returns.
    auto changing = [](EngineOperation operation) {
        return [operation](const command::CommandContext& ctx) -> Result<Json> {
            auto state = TRY(ctx.state<TimerState>());
            auto snapshot = TRY(mutate_and_emit(ctx.app, *state, operation));
            return to_json(snapshot);
        };
    };
    table.add("timer_get_state", [](const command::CommandContext& ctx) -> Result<Json> {
        auto state = TRY(ctx.state<TimerState>());
        auto snapshot = TRY(timer_get_state(*state));
        return to_json(snapshot);
    });
    table.add("timer_start", changing([](TimerEngine& e) { return e.start(); }));
    table.add("timer_pause", changing([](TimerEngine& e) { return e.pause(); }));
    table.add("timer_resume", changing([](TimerEngine& e) { return e.resume(); }));
    table.add("timer_skip", changing([](TimerEngine& e) { return e.skip(); }));
    table.add("timer_reset", changing([](TimerEngine& e) { return e.reset(); }));
}

}  // namespace tandlet::timer
