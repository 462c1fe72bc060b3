/*
 * Handles the tray icon's menu, tooltip and clicks, and makes two windows hide when they are
 * closed. Set-up labels the menu first and then installs handlers that pass events to the two
 * dispatch functions. Menu entries drive the timer through the same mutate_and_emit as the timer
 * commands, so pages see the same events. Left clicks share the popover state, which holds the
 * last click and the last show for telling a new click from a repeated one.
 */
#include "tray/tray.h"

#include "activity/activity.h"
#include "common/identity.h"
#include "pet/pet.h"
#include "settings/settings_commands.h"
#include "timer/timer_service.h"
#include "tray/tray_popover.h"

namespace tandlet::tray {

namespace {

using identity::kTrayId;

void run_timer_action(platform::App& app, const timer::EngineOperation& operation) {
    // Like the timer commands, but nobody waits for the outcome: errors are dropped.
    if (auto* state = app.state<timer::TimerState>())
        (void)timer::mutate_and_emit(app, *state, operation);
}

}  // namespace

// The identifiers here must match those compared in handle_tray_menu_event, or the entry does
// nothing.
platform::Menu tray_menu(const texts::NativeTexts& texts) {
    auto item = [](const char* id, std::string_view label) {
        return platform::MenuItem{id, std::string(label), false};
    };
    return {
        item("popover-open", texts.tray_open_timer), item("timer-start", texts.tray_start),
        item("timer-pause", texts.tray_pause),       item("timer-reset", texts.tray_reset),
        item("timer-skip", texts.tray_skip),         {"", "", true},
        item("activity-open", texts.tray_activity),  item("settings-open", texts.tray_settings),
        item("app-quit", texts.tray_quit),
    };
}

Status setup_tray(platform::App& app, settings::AppLanguage language) {
    // Done before the tray check, so these windows hide on close even without a tray icon.
    for (const char* label : {kSettingsLabel, kActivityLabel})
        if (app.has_window(label)) register_hide_on_close(app, label);
    if (!app.has_tray(kTrayId)) return {};
    // A failure here returns before either handler is installed.
    if (Status labelled = apply_tray_language(app, language); !labelled) return labelled;
    app.set_menu_handler([&app](const std::string& id) { handle_tray_menu_event(app, id); });
    app.set_tray_handler(kTrayId,
                         [&app](const platform::TrayEvent& e) { handle_tray_event(app, e); });
    return {};
}

Status apply_tray_language(platform::App& app, settings::AppLanguage language) {
    if (!app.has_tray(kTrayId)) return {};
    const texts::NativeTexts& texts =
        texts::native_texts(texts::resolve_text_language(language, app.system_language()));
    // If the menu cannot be set, the tooltip keeps its old text.
    if (Status attached = app.set_tray_menu(kTrayId, tray_menu(texts)); !attached) return attached;
    return app.set_tray_tooltip(kTrayId, std::string(texts.tray_tooltip));
}

void register_hide_on_close(platform::App& app, const std::string& label) {
    // The label is copied into the handler, since the caller's string may be gone when the window
    // is closed.
    app.set_close_handler(label, [&app, label] { (void)app.hide_window(label); });
}

void handle_tray_event(platform::App& app, const platform::TrayEvent& event) {
    // Only the release counts, so pressing and releasing the button toggles once.
    if (event.button != platform::MouseButton::Left || event.state != platform::ButtonState::Up ||
        event.kind != platform::TrayEventKind::Click)
        return;
    int64_t now = app.monotonic_ms();
    PopoverState& popover = popover_state(app);
    // A refused click ends here, before the pet reacts or the popover changes.
    if (!accept_tray_click(popover.last_tray_click_at, now)) return;
    pet::trigger_tray_pet_happy(app);

    // The popover is created on the first click that needs it; if that fails, the click has no
    // further effect.
    if (!app.has_window(kPopoverLabel) && !create_popover(app)) return;
    // When visibility cannot be determined the popover counts as hidden, so the click shows it.
    if (auto visible = app.is_visible(kPopoverLabel); visible && *visible) {
        // A click that arrives right after the show, near it, is the same gesture: keep it.
        if (!keeps_popover_open(popover.last_popover_show, event.position, now))
            (void)app.hide_window(kPopoverLabel);
        return;
    }
    show_popover_at_click(app, event, now);
}

void handle_tray_menu_event(platform::App& app, const std::string& id) {
    using timer::TimerEngine;
    if (id == "popover-open") {
        open_popover_under_icon(app);
    } else if (id == "timer-start") {
        run_timer_action(app, [](TimerEngine& e) { return e.start(); });
    } else if (id == "timer-pause") {
        run_timer_action(app, [](TimerEngine& e) { return e.pause(); });
    } else if (id == "timer-reset") {
        run_timer_action(app, [](TimerEngine& e) { return e.reset(); });
    } else if (id == "timer-skip") {
        run_timer_action(app, [](TimerEngine& e) { return e.skip(); });
    } else if (id == "activity-open") {
        (void)activity::activity_open(app);
    } else if (id == "settings-open") {
        // Unlike the popover, a missing settings window is not created here.
        if (!app.has_window(kSettingsLabel)) return;
        (void)app.show_window(kSettingsLabel);
        (void)app.focus_window(kSettingsLabel);
    } else if (id == "app-quit") {
        app.exit(0);
    }
}

}  // namespace tandlet::tray
