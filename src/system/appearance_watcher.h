#pragma once
// The appearance watcher: every 2 s it compares the accent colour with the last one sent
// and announces a change to every window as `appearance:changed`.
#include <mutex>
#include <optional>

#include "platform/platform.h"
#include "platform/scheduled_task.h"
#include "system/appearance.h"

namespace tandlet::system {

inline constexpr const char* kAppearanceChanged = "appearance:changed";

// One pass without the sleep; `last` is the watcher's memory, empty before the first pass.
// Returns the snapshot that was announced, or nothing when the appearance did not change.
std::optional<AppearanceSnapshot> appearance_watcher_step(platform::App& app,
                                                          std::optional<AppearanceSnapshot>& last);

// Managed state of the watcher: what it announced last, and its schedule.
struct AppearanceWatcherState {
    std::mutex mutex;
    std::optional<AppearanceSnapshot> last;
    platform::ScheduledTask worker;
};

// Runs the first pass now, then one every 2 s on the main loop.
void start_appearance_watcher(platform::App& app);

}  // namespace tandlet::system
