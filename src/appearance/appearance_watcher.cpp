/*
 * Compares the current accent with the last one announced and emits an event on a difference. The
 * scheduled first pass and the platform's colour callback share one memory and one mutex.
 */
#include "appearance/appearance_watcher.h"

namespace tandlet::appearance {

std::optional<AppearanceSnapshot> appearance_watcher_step(platform::App& app,
                                                          std::optional<AppearanceSnapshot>& last) {
    auto changed = take_changed_appearance_snapshot(last, current_appearance_snapshot(app));
    // No page depends on this event, so an undeliverable one is simply dropped.
    if (changed) (void)app.emit(kAppearanceChanged, to_json(*changed));
    return changed;
}

namespace {

void pass(platform::App& app, AppearanceWatcherState& state) {
    // Held across compare, store and emit, so two passes cannot announce the same change twice.
    std::lock_guard lock(state.mutex);
    appearance_watcher_step(app, state.last);
}

}  // namespace

void start_appearance_watcher(platform::App& app) {
    auto& state = app.required_state<AppearanceWatcherState>();
    state.worker.start(app.scheduler(), app.monotonic_ms(),
                       [&app, &state]() -> std::optional<int64_t> {
                           // Returning nothing asks for no further run; later passes come from the
                           // callback below.
                           pass(app, state);
                           return std::nullopt;
                       });
    app.watch_accent_color([&app, &state] { pass(app, state); });
}

}  // namespace tandlet::appearance
