/*
 * Reads, repairs and replaces the JSON settings file, and words its failures for the settings. A
 * read goes from path to bytes, through a UTF-8 check and JSON parsing into a record, and ends
 * with normalisation. A pet species outside the current names is rewritten on disk during that
 * read, so reading can also write. load_app_settings holds the shared lock around the sequence,
 * while read_settings_unlocked, read_settings_object and write_json_atomically take no lock and
 * leave that to their callers.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/file_io.h"
#include "common/json_reader.h"
#include "common/private_paths.h"

namespace tandlet::settings {

namespace {

std::string errno_text(int error) {
    return std::strerror(error);
}

// The JSON reader's message without its "[json.exception...] " tag.
std::string reader_message(const std::exception& e) {
    // The tag ends at the first "] ", so "[json.exception.type_error.316] invalid" becomes
    // "invalid"; a message without the tag, or without its end, is passed on whole.
    std::string_view text = e.what();
    if (text.starts_with("[json.exception.")) {
        if (auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

bool is_valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence length; 0 marks a byte that cannot start a
        // character, such as a stray continuation byte 0x80.
        size_t len = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 0;
        if (len == 0 || i + len > s.size()) return false;
        // The lead byte keeps only its payload bits and each continuation byte adds six more: C3
        // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by length: C0 80 decodes to 0, below the two-byte minimum 0x80, and is
        // refused.
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

Result<std::string> read_text(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(ErrorKind::Io, errno_text(errno));
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno.
            int error = errno;
            ::close(fd);
            return fail(ErrorKind::Io, errno_text(error));
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    // Checked on the whole text, since a multi-byte character may straddle two reads of the
    // buffer.
    if (!is_valid_utf8(text)) return fail(ErrorKind::Corrupt, "stream did not contain valid UTF-8");
    return text;
}

// The settings' own words for each step of the replacement.
Error replace_error(const ReplaceFailure& failure, const std::filesystem::path& temporary,
                    const std::filesystem::path& path) {
    const std::string& cause = failure.cause.text;
    switch (failure.step) {
        case ReplaceStep::Create:
            return fail(ErrorKind::Io, fmt::format("Failed to create temporary settings {}: {}",
                                                   temporary.string(), cause));
        // The write callback in write_json_atomically has already put its prefix on this error, so
        // it passes through unchanged.
        case ReplaceStep::Write:
            return failure.cause;
        case ReplaceStep::Mode:
        case ReplaceStep::Sync:
        case ReplaceStep::Close:
            return fail(ErrorKind::Io, "Failed to sync settings: " + cause);
        case ReplaceStep::Rename:
            return fail(ErrorKind::Io,
                        fmt::format("Failed to commit settings {}: {}", path.string(), cause));
    }
    return failure.cause;
}

}  // namespace

Result<std::filesystem::path> settings_file_path(platform::App& app) {
    auto dir = TRY(with_context(app.config_dir(), "Failed to resolve app config directory: "));
    return dir / kSettingsFileName;
}

SettingsState& settings_state(platform::App& app) {
    return app.required_state<SettingsState>();
}

Result<SettingsIoGuard> lock_settings_io(SettingsIoLock& lock) {
    auto guard = lock.lock();
    // Testing the guard here turns a poisoned lock into an ordinary error that callers pass on
    // with TRY.
    if (!guard) return fail(ErrorKind::Unavailable, kSettingsLockPoisoned);
    return std::move(*guard);
}

Result<AppSettings> read_settings_unlocked(const std::filesystem::path& path) {
    struct stat info;
    // The defaults are returned without creating the file.
    if (::stat(path.c_str(), &info) != 0) return default_app_settings();

    auto text = read_text(path);
    if (!text)
        return fail(text.kind(),
                    fmt::format("Failed to read settings {}: {}", path.string(), text.error()));
    auto value = read_sorted_json(*text);
    if (!value)
        return fail(value.kind(),
                    fmt::format("Failed to parse settings {}: {}", path.string(), value.error()));

    // Species that no longer exist, or were never valid, become the tomato in the file too,
    // so the pages and the drawn pet agree on what is shown.
    bool repaired = false;
    // A value that is not an object skips the repair and is refused by settings_from_json below.
    if (value->is_object()) {
        // Retired names such as "turtle" are not current names, so they are replaced here before
        // the record reader sees them. An absent key stays absent and the record's default
        // applies.
        auto it = value->find("petSpecies");
        if (it != value->end() &&
            !(it->is_string() && pet_species_from_string(it->get_ref<const std::string&>()))) {
            *it = to_string(PetSpecies::Tomato);
            repaired = true;
        }
    }

    auto settings = settings_from_json(*value);
    if (!settings)
        return fail(ErrorKind::Corrupt, fmt::format("Failed to parse settings {}: {}",
                                                    path.string(), settings.error()));
    // Written only once the whole record has parsed, so a file refused for another field stays as
    // it was. What goes back is the JSON as read, with unknown keys kept and numbers not clamped;
    // if the write fails, the read fails too.
    if (repaired) {
        TRY(write_json_atomically(path, *value));
    }
    return normalized(*settings);
}

Status write_json_atomically(const std::filesystem::path& path, const SortedJson& value) {
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty()) {
        if (std::error_code ec = create_private_directories(parent))
            return fail(ErrorKind::Io, fmt::format("Failed to create settings directory {}: {}",
                                                   parent.string(), ec.message()));
    }

    // Serialised in full before the temporary file is created, so a value that dump refuses, such
    // as a string with invalid UTF-8, never reaches the replacement.
    std::string text;
    try {
        text = value.dump(2);
    } catch (const SortedJson::exception& e) {
        return fail(ErrorKind::InvalidArgument,
                    "Failed to serialize settings: " + reader_message(e));
    }
    std::filesystem::path temporary = path;
    // For process 123, settings.json gets the temporary settings.json.123.tmp. Staying in the same
    // directory lets a rename replace the target in one step, and the process id keeps two
    // processes off the same name.
    temporary.replace_extension(fmt::format("json.{}.tmp", ::getpid()));
    auto failure =
        replace_file({.target = path,
                      .temporary = temporary,
                      .mode = std::nullopt,
                      .write = [&](int fd) -> Status {
                          if (Status s = write_all(fd, text); !s)
                              return with_context(std::move(s), "Failed to serialize settings: ");
                          if (Status s = write_all(fd, "\n"); !s)
                              return with_context(std::move(s), "Failed to finalize settings: ");
                          return {};
                      }});
    if (failure) return replace_error(*failure, temporary, path);
    return {};
}

std::optional<SortedJson> read_settings_object(const std::filesystem::path& path) {
    // The reasons for a failure are dropped here, and neither the species repair nor normalisation
    // is applied: the caller gets the object as stored.
    auto text = read_text(path);
    if (!text) return std::nullopt;
    auto value = read_sorted_json(*text);
    if (!value || !value->is_object()) return std::nullopt;
    return std::move(*value);
}

Result<AppSettings> current_app_settings(platform::App& app,
                                         std::chrono::milliseconds recheck_after) {
    // With the default reader, a stale copy is refreshed through load_app_settings, which takes
    // the settings lock itself.
    return settings_state(app).copy.get(app, recheck_after);
}

Result<AppSettings> load_app_settings(platform::App& app) {
    auto path = TRY(settings_file_path(app));
    // The guard lives until the function returns, so it also covers the write that a species
    // repair makes.
    auto guard = TRY(lock_settings_io(settings_state(app).io));
    return read_settings_unlocked(path);
}

}  // namespace tandlet::settings
