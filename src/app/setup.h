#pragma once
// Start-up of the application on any backend: managed state, the windows created at
// start, and the set-up hook.
#include "common/result.h"
#include "platform/platform.h"

namespace tandlet::app {

struct SetupOptions {
    // Production starts the worker threads; tests and the driver run their steps instead.
    bool start_workers = true;
    // The desktop program builds the tray popover (hidden) at start, so that its first open
    // shows a loaded page at once; elsewhere it is built on its first open.
    bool ready_popover = false;
};

void register_managed_state(platform::App& app);
// Creates the hidden windows of the window table marked for creation at start, in order.
Status create_start_windows(platform::App& app);
// The set-up hook, run once on the main thread after the start windows exist. It fails only
// for what the timer itself needs; a display mode, tray icon or tray pet that cannot start
// is reported in one line on standard error and left out.
Status run_setup_hook(platform::App& app, const SetupOptions& options);

}  // namespace tandlet::app
