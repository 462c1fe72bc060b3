/*
 * Polls the current appearance on the scheduler and emits an event when it differs from the one
 * remembered in the shared state. The scheduled callback holds the state's mutex for a whole step,
 * emission included, and then names the deadline of the next pass. App and state are captured by
 * reference and must outlive the schedule.
 */
#include "system/appearance_watcher.h"

#include <memory>

namespace tandlet::system {

std::optional<AppearanceSnapshot> appearance_watcher_step(platform::App& app,
                                                          std::optional<AppearanceSnapshot>& last) {
    auto changed = take_changed_appearance_snapshot(last, current_appearance_snapshot(app));
    // No page depends on this event, so an undeliverable one is simply dropped.
    if (changed) (void)app.emit(kAppearanceChanged, to_json(*changed));
    return changed;
}

namespace {

constexpr int64_t kWatchIntervalMs = 2000;

}  // namespace

void start_appearance_watcher(platform::App& app) {
    auto& state = app.required_state<AppearanceWatcherState>();
    // Shared with the callback, which outlives this call and carries the deadline from pass to
    // pass.
    auto deadline = std::make_shared<int64_t>(app.monotonic_ms());
    state.worker.start(
        app.scheduler(), *deadline, [&app, &state, deadline]() -> std::optional<int64_t> {
            {
                std::lock_guard lock(state.mutex);
                appearance_watcher_step(app, state.last);
            }
            *deadline =
                platform::following_deadline(*deadline, kWatchIntervalMs, app.monotonic_ms());
            return *deadline;
        });
}

}  // namespace tandlet::system
