#pragma once
// Whether a focus period pauses while the user is away, and after how many idle minutes:
// two keys of their own in the settings file beside the settings record, read and written by
// their own two commands. A missing key reads as its default; a value of the wrong type or out
// of range reads as the default and is repaired in the file.
#include "command/command_table.h"
#include "common/result.h"
#include "platform/platform.h"

namespace tandlet::away {

inline constexpr const char* kPauseWhenAwayKey = "pauseWhenAway";
inline constexpr const char* kAwayMinutesKey = "awayMinutes";
inline constexpr bool kPauseWhenAwayDefault = true;
inline constexpr int64_t kAwayMinutesDefault = 3;
inline constexpr int64_t kAwayMinutesMin = 1;
inline constexpr int64_t kAwayMinutesMax = 30;

struct AwayPreferences {
    bool pause_when_away = kPauseWhenAwayDefault;
    int64_t away_minutes = kAwayMinutesDefault;

    bool operator==(const AwayPreferences&) const = default;
};

Result<AwayPreferences> read_away_preferences(platform::App& app);

// "away_preferences_get" answers {pauseWhenAway, awayMinutes}; "away_preferences_set" takes
// either or both (at least one), saves them and answers the stored pair. A value of the wrong
// type or out of range is refused and nothing is written.
void register_away_preference_commands(command::CommandTable& table);

}  // namespace tandlet::away
