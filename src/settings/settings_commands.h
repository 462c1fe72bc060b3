#pragma once
// The settings commands, and how a saved record reaches the timer, the display mode and the
// windows.
#include "command/command_table.h"
#include "common/result.h"
#include "common/windows.h"
#include "platform/platform.h"
#include "settings/settings_model.h"
#include "timer/engine.h"
#include "timer/timer_service.h"

namespace tandlet::settings {

inline constexpr const char* kSettingsChanged = "settings:changed";

// Minutes become seconds; the interval is taken as it is.
timer::TimerConfig timer_config_of(const AppSettings& settings);

Result<AppSettings> settings_get(platform::App& app);
// Normalises, merges into the file under the lock, then (lock released) reconfigures the
// timer, re-applies a changed display mode and sends `settings:changed`.
Result<AppSettings> settings_save(platform::App& app, timer::TimerState& timer_state,
                                  const AppSettings& settings);
// Hides the popover, then shows and focuses the settings window. Main thread.
Status settings_open(platform::App& app);

void register_settings_commands(command::CommandTable& table);

}  // namespace tandlet::settings
