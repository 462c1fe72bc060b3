#include "app/setup.h"

#include <fmt/format.h>

#include "app/window_table.h"
#include "timer/commands.h"

namespace tandlet::app {

void register_managed_state(platform::App& app) {
    app.manage(std::make_shared<timer::TimerState>());
}

Status create_start_windows(platform::App& app) {
    for (const auto& spec : window_table()) {
        if (!spec.create_at_start) continue;
        if (Status created = app.create_window(spec); !created)
            return fail(fmt::format("Failed to create window {}: {}", spec.label, created.error()));
    }
    return {};
}

Status run_setup_hook(platform::App& app, const SetupOptions& options) {
    // 1-2. Start at login is served by the platform's autostart; no activation policy on Linux.
    // 3-5. Settings: load, configure the timer, apply the display mode.
    // 6-7. Tray icon and menu; first menu bar pet frame.
    // 8. Workers, in order: appearance watcher, timer, menu bar pet, desktop pet.
    if (options.start_workers) {
        timer::spawn_timer_worker(app);
    }
    return {};
}

}  // namespace tandlet::app
