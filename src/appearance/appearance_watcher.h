#pragma once
// The appearance watcher: whenever the platform says the accent colour may have changed, it
// compares it with the last one sent and announces a change to every window as
// `appearance:changed`.
#include <mutex>
#include <optional>

#include "appearance/appearance.h"
#include "platform/platform.h"
#include "platform/scheduled_task.h"

namespace tandlet::appearance {

inline constexpr const char* kAppearanceChanged = "appearance:changed";

// One pass; `last` is the watcher's memory, empty before the first pass.
// Returns the snapshot that was announced, or nothing when the appearance did not change.
std::optional<AppearanceSnapshot> appearance_watcher_step(platform::App& app,
                                                          std::optional<AppearanceSnapshot>& last);

// Managed state of the watcher: what it announced last, and its first pass.
struct AppearanceWatcherState {
    std::mutex mutex;
    std::optional<AppearanceSnapshot> last;
    platform::ScheduledTask worker;
};

// Runs the first pass now on the main loop, then one each time the platform reports that the
// colour may have changed. Main thread.
void start_appearance_watcher(platform::App& app);

}  // namespace tandlet::appearance
