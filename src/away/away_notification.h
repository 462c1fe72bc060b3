#pragma once
// The notification that tells a returning user their focus period was paused while they were
// away, with a button that resumes it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "texts/native_texts.h"

namespace tandlet::away {

inline constexpr const char* kResumeAction = "resume";

// "Paused while you were away · 12 min", in the language of the texts.
std::string away_line(const texts::NativeTexts& texts, int64_t minutes);

// Posts the notification in the interface language, off the main thread, when notifications
// are on; `resume` runs on the main thread when the user picks its button. Failures go to
// standard error.
void tell_user_back(platform::App& app, int64_t minutes, std::function<void()> resume);

}  // namespace tandlet::away
