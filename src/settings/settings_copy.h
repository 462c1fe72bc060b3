#pragma once
// The settings as the program's own frequent readers see them (the pet workers, the timer's
// phase end): a copy in memory, read again only when the file changed. A save replaces it;
// an outside edit is noticed by the file's identity, size and times, and then read with the
// same rules, repairs and errors as load_app_settings. The other reads (settings_get,
// start-up, a save, the display-mode switch, a tray click) keep reading the file itself.
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "common/result.h"
#include "platform/platform.h"
#include "settings/settings_model.h"

namespace tandlet::settings {

// Enough of stat(2) to notice any change: an atomic replace gives a new inode, an edit in
// place new times or a new size; a missing file has a stamp of its own.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    std::chrono::system_clock::time_point modified;
    std::chrono::system_clock::time_point changed;  // status change: chmod, chown, links

    bool operator==(const FileStamp&) const = default;
};
FileStamp stamp_of(const std::filesystem::path& path);

class SettingsCopy {
  public:
    using Reader = std::function<Result<AppSettings>(platform::App&)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Reads with load_app_settings by the system clock unless a test says otherwise.
    explicit SettingsCopy(Reader read = {}, Clock now = {});

    // The settings as load_app_settings would read them now. A reader many times a second
    // may pass `recheck_after`: the file's stamp is then taken at most that often, so an
    // outside edit reaches it that much later (a save replaces the copy at once).
    Result<AppSettings> get(platform::App& app,
                            std::chrono::milliseconds recheck_after = std::chrono::milliseconds{0});
    // A save has just written `saved`; `stamp` was taken after the write, under the lock.
    void replace(const AppSettings& saved, const FileStamp& stamp);

  private:
    // File times advance in steps (the kernel's clock tick; two seconds on some filesystems):
    // a file read this soon after a change may change again under the same stamp, so it is
    // read again until the change is older than that.
    bool settled(const FileStamp& stamp, std::chrono::system_clock::time_point now) const;

    Reader read_;
    Clock now_;
    std::mutex mutex_;
    std::optional<Result<AppSettings>> value_;
    FileStamp stamp_;
    bool settled_ = false;
    std::chrono::system_clock::time_point checked_;  // when stamp_ was taken
};

}  // namespace tandlet::settings
