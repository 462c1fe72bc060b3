/*
 * Builds and posts the notification for a returning user. The settings are read and the texts
 * chosen on the calling thread; the permission request and the posting then run in the background,
 * where the outcome is reported.
 */
#include "away/away_notification.h"

#include "common/diagnostics.h"
#include "settings/settings_file.h"

namespace tandlet::away {

std::string away_line(const texts::NativeTexts& texts, int64_t minutes) {
    std::string line(texts.away_paused_line);
    constexpr std::string_view kSlot = "{minutes}";
    // Only the first slot is filled; a text without one is left as it is.
    if (auto at = line.find(kSlot); at != std::string::npos)
        line.replace(at, kSlot.size(), std::to_string(minutes));
    return line;
}

void tell_user_back(platform::App& app, int64_t minutes, std::function<void()> resume) {
    // These stand when the settings cannot be read: the notification is still sent, in English.
    bool enabled = true;
    texts::TextLanguage language = texts::TextLanguage::En;
    if (auto settings = settings::current_app_settings(app); settings) {
        enabled = settings->notifications_enabled;
        language = texts::resolve_text_language(settings->language, app.system_language());
    }
    if (!enabled) return;  // the popover's line still says it
    const texts::NativeTexts& t = texts::native_texts(language);
    platform::Notification notification;
    notification.title = std::string(t.away_paused_title);
    notification.body = away_line(t, minutes);
    notification.actions = {{kResumeAction, std::string(t.away_resume)}};
    notification.on_action = [resume = std::move(resume)](const std::string& action) {
        if (action == kResumeAction) resume();
    };
    // The notification is moved into the task because this function may have returned before it
    // runs.
    app.run_in_background([&app, notification = std::move(notification)] {
        Result<bool> granted = app.notifier().request_authorization();
        // A failed request, a refusal and a failed post end in one status, so each is reported in
        // the same way.
        Status posted = !granted
                            ? fail("Failed to request notification permission: " + granted.error())
                        : !*granted ? fail("Notification permission was denied")
                                    : app.notifier().post(notification);
        if (!posted) report_failure("away notification failed", posted.error());
    });
}

}  // namespace tandlet::away
