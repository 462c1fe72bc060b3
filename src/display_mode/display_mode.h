#pragma once
// Display modes: which surface carries the pet besides the tray icon (none, the floating
// desktop pet, or the notch shelf).
#include <string>

#include "common/result.h"
#include "platform/platform.h"
#include "settings/settings_model.h"

namespace tandlet::display_mode {

// Hides the window with that label; a missing window is success.
Status hide_window(platform::App& app, const std::string& label);
// Main thread (set-up hook, settings save).
Status apply_display_mode(platform::App& app, settings::DisplayMode mode);

}  // namespace tandlet::display_mode
