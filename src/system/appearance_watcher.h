#pragma once
// The appearance watcher: every 2 s it compares the accent colour with the last one sent
// and announces a change to every window as `appearance:changed`.
#include <optional>

#include "platform/platform.h"
#include "system/appearance.h"

namespace tandlet::system {

inline constexpr const char* kAppearanceChanged = "appearance:changed";

// One pass without the sleep; `last` is the watcher's memory, empty before the first pass.
// Returns the snapshot that was announced, or nothing when the appearance did not change.
std::optional<AppearanceSnapshot> appearance_watcher_step(platform::App& app,
                                                          std::optional<AppearanceSnapshot>& last);

// Starts the detached watcher thread; ends the program when no thread can be started.
void spawn_appearance_watcher(platform::App& app);

}  // namespace tandlet::system
