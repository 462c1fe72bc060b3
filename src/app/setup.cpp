#include "app/setup.h"

#include <fmt/format.h>

#include "app/window_table.h"
#include "common/diagnostics.h"
#include "system/appearance_watcher.h"
#include "timer/commands.h"
#include "updater/facilities.h"
#include "window/desktop_pet.h"
#include "window/notch.h"
#include "window/pet.h"
#include "window/settings.h"
#include "window/settings_commands.h"
#include "window/tray.h"
#include "window/tray_popover.h"
#include "window/update_request.h"

namespace tandlet::app {

void register_managed_state(platform::App& app) {
    app.manage(std::make_shared<timer::TimerState>());
    app.manage(std::make_shared<window::UpdateRequestState>());
    app.manage(std::make_shared<window::SettingsState>());
    app.manage(std::make_shared<window::PetMood>());
    app.manage(std::make_shared<window::MenuBarPetState>());
    app.manage(std::make_shared<window::DesktopPetState>());
    app.manage(std::make_shared<window::NotchState>());
    app.manage(std::make_shared<window::PopoverState>());
    app.manage(std::make_shared<system::AppearanceWatcherState>());
    updater::register_updater_facilities(app);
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
    // 3. Settings. Unreadable ones never stop the start: the defaults are used, and the timer
    // and display mode keep what they start with.
    window::AppSettings settings = window::default_app_settings();
    // Unreadable settings leave the back end's own texts English, as they always were.
    window::AppLanguage language = window::AppLanguage::En;
    if (auto loaded = window::load_app_settings(app); !loaded) {
        report_failure("failed to load saved settings", loaded.error());
    } else {
        settings = *loaded;
        language = settings.language;
        // 4. The timer from the settings' minutes.
        timer::TimerState* timer_state = app.state<timer::TimerState>();
        if (!timer_state) return fail("TimerState is not registered with the application");
        auto configured = timer::apply_timer_config_and_emit(app, *timer_state,
                                                             window::timer_config_of(settings));
        if (!configured) return std::move(configured).take_error();
        // 5. display mode
        if (Status applied = window::apply_display_mode(app, settings.display_mode); !applied)
            report_failure("the display mode could not be applied", applied.error());
    }
    // 6-7. Tray icon and menu; first menu bar pet frame. These show the timer; they do not
    // run it: one that cannot start is reported and left out.
    if (Status tray = window::setup_tray(app, language); !tray)
        report_failure("the tray icon could not be set up", tray.error());
    if (Status pet = window::setup_menu_bar_pet(app, settings.pet_species); !pet)
        report_failure("the tray pet could not be drawn", pet.error());
    // 8. Workers, in order: appearance watcher, timer, menu bar pet, desktop pet. Each is a
    // step on the main loop, scheduled only while it has something to do.
    if (options.start_workers) {
        system::start_appearance_watcher(app);
        timer::start_timer_worker(app);
        window::start_menu_bar_pet_worker(app);
        window::start_native_desktop_pet_worker(app);
    }
    if (options.ready_popover && !app.has_window(window::kTrayPopoverLabel))
        if (Status created = window::create_popover(app); !created)
            report_failure("the timer popover could not be prepared", created.error());
    return {};
}

}  // namespace tandlet::app
