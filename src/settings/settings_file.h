#pragma once
// The settings file: its path, the lock around every access, the read with its species
// repair, and the atomic write.
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>

#include "common/json.h"
#include "common/poison_mutex.h"
#include "common/result.h"
#include "platform/platform.h"
#include "settings/settings_copy.h"
#include "settings/settings_model.h"

namespace tandlet::settings {

inline constexpr const char* kSettingsFileName = "settings.json";
inline constexpr const char* kSettingsLockPoisoned = "Settings I/O lock is poisoned";

using SettingsIoLock = PoisonMutex<std::monostate>;
using SettingsIoGuard = SettingsIoLock::Guard;

// Managed state of the settings file.
// What the rest of the application does after a save, set once by start-up so that the
// settings know neither the display modes nor the tray.
struct SettingsReactions {
    // The display mode changed: switch to it. Its error fails the save.
    std::function<Status(platform::App&, DisplayMode)> display_mode_changed;
    // The language was saved: relabel what speaks it at once.
    std::function<void(platform::App&, AppLanguage)> language_saved;
};

struct SettingsState {
    // Held by whoever reads or writes the file, for the whole operation. Guards no data.
    SettingsIoLock io;
    // What the frequent readers use instead of the file.
    SettingsCopy copy;
    SettingsReactions reactions;
};
SettingsState& settings_state(platform::App& app);

// The configuration directory joined with "settings.json".
Result<std::filesystem::path> settings_file_path(platform::App& app);

// The guard releases the lock when dropped; a poisoned lock gives an error instead.
Result<SettingsIoGuard> lock_settings_io(SettingsIoLock& lock);

// Normalised settings from the file; defaults when it does not exist. The caller holds the
// lock: an unusable pet species is repaired in the file, which writes it.
Result<AppSettings> read_settings_unlocked(const std::filesystem::path& path);

// Replaces the file with the value, pretty-printed, through a temporary file beside it; on
// failure the previous file is untouched and no temporary file is left.
Status write_json_atomically(const std::filesystem::path& path, const SortedJson& value);

// The file's current content when it is a JSON object; nothing when it is missing,
// unreadable, not JSON or not an object. The caller holds the lock.
std::optional<SortedJson> read_settings_object(const std::filesystem::path& path);

// settings_file_path, lock, read, release.
Result<AppSettings> load_app_settings(platform::App& app);
// For the frequent readers (the pet workers, the phase end): what load_app_settings would
// answer now, from the copy in memory while the file has not changed. `recheck_after` as for
// SettingsCopy::get.
Result<AppSettings> current_app_settings(
    platform::App& app, std::chrono::milliseconds recheck_after = std::chrono::milliseconds{0});

}  // namespace tandlet::settings
