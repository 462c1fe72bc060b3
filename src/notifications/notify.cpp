/*
 * Turns a timer phase into a localized system notification. The settings-aware entry point decides
 * whether to notify and in which language, then hands over to the function that asks for
 * permission and posts. That one returns its failures as a Status, which the entry point reports
 * and reduces to a bool. The notice about unsaved history takes its own path to the notifier and
 * ignores the on/off setting.
 */
#include "notifications/notify.h"

#include "common/diagnostics.h"
#include "settings/settings_file.h"

namespace tandlet::notifications {

std::optional<NotificationContent> notification_content(timer::TimerPhase new_phase,
                                                        texts::TextLanguage language) {
    const texts::NativeTexts& t = texts::native_texts(language);
    auto content = [](std::string_view title, std::string_view body) {
        return NotificationContent{std::string(title), std::string(body)};
    };
    // The text speaks of the phase that has ended, inferred from the one beginning: entering Focus
    // means a break is over, while entering either break means a focus period is.
    switch (new_phase) {
        case timer::TimerPhase::Idle:
            return std::nullopt;
        case timer::TimerPhase::Focus:
            return content(t.break_complete_title, t.break_complete_body);
        case timer::TimerPhase::ShortBreak:
            return content(t.focus_complete_title, t.focus_complete_body);
        case timer::TimerPhase::LongBreak:
            return content(t.long_break_unlocked_title, t.long_break_unlocked_body);
    }
    // Reached only by a value outside the enumerators; it is treated like Idle.
    return std::nullopt;
}

Status notify_phase_change(platform::App& app, const timer::TimerSnapshot& after,
                           texts::TextLanguage language, const std::string& sound) {
    std::optional<NotificationContent> content = notification_content(after.phase, language);
    if (!content) return {};
    // Asked every time: the system prompts only once and then answers from the stored choice.
    Result<bool> granted = app.notifier().request_authorization();
    // Two separate outcomes: an empty result means the request itself failed, while a stored false
    // means it was answered with a refusal.
    if (!granted) return fail("Failed to request notification permission: " + granted.error());
    if (!*granted) return fail("Notification permission was denied");
    Status posted = app.notifier().post({content->title, content->body, sound});
    if (!posted) return fail("Failed to show timer notification: " + posted.error());
    return {};
}

bool notify_phase_change_if_enabled(platform::App& app, const timer::TimerSnapshot& after,
                                    bool with_sound) {
    // These defaults stand when the settings cannot be read, so a load failure is reported but
    // does not suppress the notification.
    bool enabled = true;
    texts::TextLanguage language = texts::TextLanguage::En;
    if (auto settings = settings::current_app_settings(app); settings) {
        enabled = settings->notifications_enabled;
        language = texts::resolve_text_language(settings->language, app.system_language());
    } else {
        report_failure("failed to load notification settings", settings.error());
    }
    // The content check keeps the answer honest for Idle: notify_phase_change returns success
    // there without posting, which would come out below as true. The language is left out because
    // only the phase decides whether there is content.
    if (!enabled || !notification_content(after.phase)) return false;
    Status notified =
        notify_phase_change(app, after, language, with_sound ? kNotificationSound : "");
    if (!notified) report_failure("timer notification failed", notified.error());
    return notified.ok();
}

void notify_history_unsaved(platform::App& app) {
    texts::TextLanguage language = texts::TextLanguage::En;
    if (auto settings = settings::current_app_settings(app); settings)
        language = texts::resolve_text_language(settings->language, app.system_language());
    const texts::NativeTexts& t = texts::native_texts(language);
    Result<bool> granted = app.notifier().request_authorization();
    // The order of the tests matters: the permission value may be read only once the request is
    // known to have succeeded, and post runs only after a grant. All three outcomes end in one
    // Status, so a single report covers them.
    Status posted =
        !granted ? fail("Failed to request notification permission: " + granted.error())
        : !*granted
            ? fail("Notification permission was denied")
            : app.notifier().post({std::string(t.history_unsaved_title),
                                   std::string(t.history_unsaved_body), kNotificationSound});
    if (!posted) report_failure("unsaved history notification failed", posted.error());
}

}  // namespace tandlet::notifications
