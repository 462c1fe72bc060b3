#include "app/setup.h"

#include <fmt/format.h>

#include "app/facilities.h"
#include "app/page_requests.h"
#include "app/window_table.h"
#include "appearance/appearance_watcher.h"
#include "away/away_watch.h"
#include "common/diagnostics.h"
#include "desktop_pet/desktop_pet.h"
#include "display_mode/display_mode.h"
#include "display_mode/notch.h"
#include "history/recorder.h"
#include "notifications/notify.h"
#include "pet/pet.h"
#include "quiet_focus/quiet_focus.h"
#include "settings/settings.h"
#include "settings/settings_commands.h"
#include "timer/timer_service.h"
#include "tray/tray.h"
#include "tray/tray_popover.h"
#include "update_window/update_request.h"
#include "updater/facilities.h"

namespace tandlet::app {

void register_managed_state(platform::App& app) {
    // The features below the display modes, the tray and the notifications reach them only
    // through these hooks, wired here.
    auto timer_state = std::make_shared<timer::TimerState>();
    // A quiet focus period keeps the desktop in step with the timer; at a phase end the
    // music pauses before the notification, and the chime follows it.
    timer_state->changed = [](platform::App& app, const timer::TimerSnapshot& after) {
        if (auto* quiet = app.state<quiet_focus::QuietFocusState>()) quiet->timer_changed(after);
    };
    timer_state->announce_phase_end = [](platform::App& app, const timer::TimerSnapshot& after) {
        auto* quiet = app.state<quiet_focus::QuietFocusState>();
        if (!quiet) {
            notifications::notify_phase_change_if_enabled(app, after);
            return;
        }
        if (after.phase != timer::TimerPhase::Focus) quiet->pause_music_for_break();
        const bool sounds = quiet->preferences().play_sounds;
        if (notifications::notify_phase_change_if_enabled(app, after, sounds))
            quiet->chime_if_unheard(notifications::kNotificationSound);
    };
    app.manage(std::move(timer_state));
    app.manage(std::make_shared<quiet_focus::QuietFocusState>(app));
    auto history_state = std::make_shared<history::HistoryState>();
    history_state->tell_rows_unsaved = notifications::notify_history_unsaved;
    app.manage(std::move(history_state));
    app.manage(std::make_shared<update_window::UpdateRequestState>());
    auto settings_state = std::make_shared<settings::SettingsState>();
    settings_state->reactions = {
        .display_mode_changed = display_mode::apply_display_mode,
        .language_saved = [](platform::App& app, settings::AppLanguage language) {
            // A tray that cannot be relabelled keeps its old texts.
            (void)tray::apply_tray_language(app, language);
        }};
    app.manage(std::move(settings_state));
    app.manage(std::make_shared<pet::PetMood>());
    app.manage(std::make_shared<pet::TrayPetState>());
    app.manage(std::make_shared<desktop_pet::DesktopPetState>());
    app.manage(std::make_shared<display_mode::NotchState>());
    app.manage(std::make_shared<tray::PopoverState>());
    app.manage(std::make_shared<appearance::AppearanceWatcherState>());
    app.manage(std::make_shared<away::AwayState>());
    // The updater's facilities join the built-in ones here, so that the updater needs nothing
    // of the composition root.
    updater::manage_updater_state(app);
    for (auto& [name, handler] : updater::updater_facilities())
        register_facility(app, name, std::move(handler));
    app.set_page_request_handler(answer_page_request);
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
    // Start at login needs nothing here: the platform's autostart serves it on request.
    // Settings come first, since the timer, the display mode, the tray and the pet follow
    // them. Unreadable ones never stop the start: the defaults are used, and the timer and
    // display mode keep what they start with.
    settings::AppSettings settings = settings::default_app_settings();
    // Unreadable settings leave the back end's own texts English, as they always were.
    settings::AppLanguage language = settings::AppLanguage::En;
    if (auto loaded = settings::load_app_settings(app); !loaded) {
        report_failure("failed to load saved settings", loaded.error());
    } else {
        settings = *loaded;
        language = settings.language;
        // The timer takes the saved minutes before the tray and the pet below show it.
        timer::TimerState* timer_state = app.state<timer::TimerState>();
        if (!timer_state) return fail("TimerState is not registered with the application");
        TRY(timer::apply_timer_config_and_emit(app, *timer_state,
                                               settings::timer_config_of(settings)));
        // The saved display mode decides which pet or notch window is shown; a mode that
        // cannot be shown is reported and leaves the timer running.
        if (Status applied = display_mode::apply_display_mode(app, settings.display_mode); !applied)
            report_failure("the display mode could not be applied", applied.error());
    }
    // The tray icon with its menu, then the tray pet's first frame. These show the timer;
    // they do not run it: one that cannot start is reported and left out.
    if (Status tray = tray::setup_tray(app, language); !tray)
        report_failure("the tray icon could not be set up", tray.error());
    if (Status pet = pet::setup_tray_pet(app, settings.pet_species); !pet)
        report_failure("the tray pet could not be drawn", pet.error());
    // A run that died in a quiet focus period left the desktop quiet: put it back.
    app.required_state<quiet_focus::QuietFocusState>().start();
    // Focus periods kept because the history could not take them go in now if it can.
    history::write_kept_rows_later(app);
    // The away pause follows the timer from here on; it watches the user only while a focus
    // period counts.
    away::start_away_watch(app);
    // The workers start last, once everything they update exists: appearance watcher, timer,
    // tray pet, desktop pet. Each is a step on the main loop, scheduled only while it has
    // something to do; tests and the driver run those steps themselves instead.
    if (options.start_workers) {
        appearance::start_appearance_watcher(app);
        timer::start_timer_worker(app);
        pet::start_tray_pet_worker(app);
        desktop_pet::start_desktop_pet_worker(app);
    }
    if (options.ready_popover && !app.has_window(kPopoverLabel))
        if (Status created = tray::create_popover(app); !created)
            report_failure("the timer popover could not be prepared", created.error());
    return {};
}

}  // namespace tandlet::app
