#pragma once
// Whether the desktop pet hides while a fullscreen window covers its monitor: one key of
// its own in the settings file beside the settings record, read and written by its own two
// commands under the settings lock. A missing key, a value that is not true or false, or an
// unreadable file reads as the default (hide); a value of the wrong type is repaired in the
// file, as the pet species is.
#include "command/command_table.h"
#include "common/result.h"
#include "platform/platform.h"

namespace tandlet::desktop_pet {

inline constexpr const char* kHidesForFullscreenKey = "desktopPetHidesForFullscreen";
inline constexpr bool kHidesForFullscreenDefault = true;

Result<bool> read_hides_for_fullscreen(platform::App& app);
// Writes the key into the file, keeping every other key; a missing or unreadable file
// becomes the settings record it reads as, with the key. Then tells the panel.
Result<bool> write_hides_for_fullscreen(platform::App& app, bool hides);

// "desktop_pet_fullscreen_get" answers the preference; "desktop_pet_fullscreen_set" with
// `hides` (true or false) saves it and answers it.
void register_fullscreen_preference_commands(command::CommandTable& table);

}  // namespace tandlet::desktop_pet
