#pragma once
// The three preferences of a quiet focus period, kept as keys of their own beside the settings
// record: Do Not Disturb while a focus period runs, music paused for the break, and the
// phase-end sound. Read and written by their own pair of commands under the settings lock; a
// missing key, an unreadable file or a value of the wrong type reads as the default (and the
// wrong value is repaired in the file, as the pet species is).
#include "command/command_table.h"
#include "common/json.h"
#include "common/result.h"
#include "platform/platform.h"

namespace tandlet::quiet_focus {

inline constexpr const char* kQuietFocusKey = "quietFocus";
inline constexpr const char* kPauseMusicKey = "pauseMusic";
inline constexpr const char* kPlaySoundsKey = "playSounds";

struct Preferences {
    bool quiet_focus = false;
    bool pause_music = false;
    bool play_sounds = true;

    bool operator==(const Preferences&) const = default;
};

// {quietFocus, pauseMusic, playSounds}, in this order.
Json to_json(const Preferences& preferences);

Result<Preferences> read_preferences(platform::App& app);
// Stores the keys that `changes` names (any of the three), keeping every other key. A key
// that is not one of the three, or a value that is not true or false, is refused with an
// invalid-argument error and nothing is written. Answers the preferences as now stored.
Result<Preferences> write_preferences(platform::App& app, const Json& changes);

// "quiet_focus_get" answers the three preferences; "quiet_focus_set" with any of them stores
// those and answers all three.
void register_quiet_focus_commands(command::CommandTable& table);

}  // namespace tandlet::quiet_focus
