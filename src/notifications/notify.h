#pragma once
// The system notification at each phase change: title and text by the phase that has just
// begun, the sound "Glass", permission asked for every notification.
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/platform.h"
#include "texts/native_texts.h"
#include "timer/engine.h"

namespace tandlet::notifications {

inline constexpr const char* kNotificationSound = "Glass";

struct NotificationContent {
    std::string title;
    std::string body;
};

// Nothing for idle: no phase has begun that the user needs to hear about.
std::optional<NotificationContent> notification_content(
    timer::TimerPhase new_phase, texts::TextLanguage language = texts::TextLanguage::En);

// Blocks until the system has answered the permission request and taken the notification.
// An empty `sound` posts it silent.
Status notify_phase_change(platform::App& app, const timer::TimerSnapshot& after,
                           texts::TextLanguage language = texts::TextLanguage::En,
                           const std::string& sound = kNotificationSound);

// The timer worker's notification step at a phase end: reads the settings (from their copy
// in memory; the caller holds no timer lock), notifies in the interface language when
// notifications are on, in English when the settings cannot be read, and writes every
// failure to standard error. Answers whether a notification was posted; `with_sound` false
// posts it silent.
bool notify_phase_change_if_enabled(platform::App& app, const timer::TimerSnapshot& after,
                                    bool with_sound = true);

// Tells the user that a completed focus period has not reached the history for a whole phase
// (it is kept and written later), in the interface language, whether or not phase
// notifications are on: it is about their data. Failures go to standard error.
void notify_history_unsaved(platform::App& app);

}  // namespace tandlet::notifications
