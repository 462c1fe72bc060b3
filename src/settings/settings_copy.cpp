#include "settings/settings_copy.h"

#include <sys/stat.h>

#include "settings/settings_file.h"

namespace tandlet::settings {

namespace {

constexpr auto kTimeStep = std::chrono::seconds(2);

std::chrono::system_clock::time_point time_of(const struct timespec& t) {
    using namespace std::chrono;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(seconds(t.tv_sec) + nanoseconds(t.tv_nsec)));
}

}  // namespace

FileStamp stamp_of(const std::filesystem::path& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return {};
    return FileStamp{true,
                     uint64_t(info.st_dev),
                     uint64_t(info.st_ino),
                     int64_t(info.st_size),
                     time_of(info.st_mtim),
                     time_of(info.st_ctim)};
}

SettingsCopy::SettingsCopy(Reader read, Clock now)
    : read_(read ? std::move(read) : Reader(load_app_settings)),
      now_(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })) {}

bool SettingsCopy::settled(const FileStamp& stamp,
                           std::chrono::system_clock::time_point now) const {
    if (!stamp.exists) return true;  // creating the file changes the stamp
    const auto last_change = std::max(stamp.modified, stamp.changed);
    // Times ahead of the clock by more than a step are left alone too: an edit made now
    // would carry other times.
    return now - last_change > kTimeStep || last_change - now > kTimeStep;
}

Result<AppSettings> SettingsCopy::get(platform::App& app, std::chrono::milliseconds recheck_after) {
    if (recheck_after.count() > 0) {
        const auto now = now_();
        std::lock_guard lock(mutex_);
        const auto since = now - checked_;
        // A clock set back counts as due.
        if (value_ && settled_ && since >= std::chrono::milliseconds{0} && since < recheck_after)
            return *value_;
    }
    auto path = TRY(settings_file_path(app));
    // Taken before the read: a change during the read leaves a stamp that differs next time.
    const FileStamp stamp = stamp_of(path);
    const auto checked = now_();
    {
        std::lock_guard lock(mutex_);
        if (value_ && settled_ && stamp == stamp_) {
            checked_ = checked;
            return *value_;
        }
    }
    Result<AppSettings> loaded = read_(app);
    const bool is_settled = settled(stamp, checked);
    std::lock_guard lock(mutex_);
    value_ = loaded;
    stamp_ = stamp;
    settled_ = is_settled;
    checked_ = checked;
    return loaded;
}

void SettingsCopy::replace(const AppSettings& saved, const FileStamp& stamp) {
    const auto checked = now_();
    const bool is_settled = settled(stamp, checked);
    std::lock_guard lock(mutex_);
    value_ = Result<AppSettings>(saved);
    stamp_ = stamp;
    settled_ = is_settled;
    checked_ = checked;
}

}  // namespace tandlet::settings
