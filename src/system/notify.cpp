/*
 * Turns the phase the timer has just entered into a desktop notification. The outer function reads
 * the user's setting and reports failures, while the inner one picks the text, asks for permission
 * and posts, handing errors back as a Status.
 */
#include "system/notify.h"

#include "common/diagnostics.h"
#include "window/settings_file.h"

namespace tandlet::system {

// The text is chosen by the phase being entered, but its title names what ended: entering Focus
// means a break is over.
std::optional<NotificationContent> notification_content(timer::TimerPhase new_phase) {
    switch (new_phase) {
        case timer::TimerPhase::Idle:
            return std::nullopt;
        case timer::TimerPhase::Focus:
            return NotificationContent{"Break complete", "Time to start the next focus session."};
        case timer::TimerPhase::ShortBreak:
            return NotificationContent{"Focus complete", "Take a short break."};
        case timer::TimerPhase::LongBreak:
            return NotificationContent{"Long break unlocked",
                                       "You finished a full focus cycle. Take a longer break."};
    }
    // Reached only by a value outside the enumerators, which is treated like Idle.
    return std::nullopt;
}

Status notify_phase_change(platform::App& app, const timer::TimerSnapshot& after) {
    std::optional<NotificationContent> content = notification_content(after.phase);
    // Idle has no text, so this succeeds before permission is requested.
    if (!content) return {};
    // Asked every time: the system prompts only once and then answers from the stored choice.
    Result<bool> granted = app.notifier().request_authorization();
    if (!granted) return fail("Failed to request notification permission: " + granted.error());
    if (!*granted) return fail("Notification permission was denied");
    Status posted = app.notifier().post({content->title, content->body, kNotificationSound});
    if (!posted) return fail("Failed to show timer notification: " + posted.error());
    return {};
}

void notify_phase_change_if_enabled(platform::App& app, const timer::TimerSnapshot& after) {
    // Stays true when the settings cannot be loaded: that failure is reported and the notification
    // is still attempted.
    bool enabled = true;
    if (auto settings = window::current_app_settings(app); settings)
        enabled = settings->notifications_enabled;
    else
        report_failure("failed to load notification settings", settings.error());
    if (!enabled) return;
    if (Status notified = notify_phase_change(app, after); !notified)
        report_failure("timer notification failed", notified.error());
}

}  // namespace tandlet::system
