/*
 * Reads and writes single keys of the shared settings file, each described by its name, default
 * and validity check. Every access finds the path, takes the settings lock and loads the whole
 * object; the typed readers go through read_extra_key and convert its result.
 */
#include "settings/extra_keys.h"

#include <fmt/format.h>

#include "common/json_field.h"

#include "settings/settings_file.h"

namespace tandlet::settings {

ExtraKey bool_key(const char* name, bool fallback) {
    return {name, fallback, [](const SortedJson& v) { return bool(field_value<bool>(v)); }};
}

// Both bounds are included: with min 1 and max 10, 10 is accepted and 11 is not. The fallback
// itself is not checked against them.
ExtraKey count_key(const char* name, int64_t fallback, int64_t min, int64_t max) {
    return {name, fallback, [min, max](const SortedJson& v) {
                auto n = field_value<int64_t>(v);
                return n && *n >= min && *n <= max;
            }};
}

Result<SortedJson> read_extra_key(platform::App& app, const ExtraKey& key) {
    auto path = TRY(settings_file_path(app));
    auto guard = TRY(lock_settings_io(settings_state(app).io));
    std::optional<SortedJson> stored = read_settings_object(path);
    if (!stored || !stored->contains(key.name)) return key.fallback;
    const SortedJson& value = (*stored)[key.name];
    if (key.valid(value)) return value;
    (*stored)[key.name] = key.fallback;
    // When the repair cannot be written, the read fails with that error and does not answer the
    // default.
    TRY(write_json_atomically(path, *stored));
    return key.fallback;
}

Result<bool> read_bool_key(platform::App& app, const ExtraKey& key) {
    auto value = TRY(read_extra_key(app, key));
    // The fallback is converted on every call, so it must hold a bool even when the stored value
    // is used.
    return field_value<bool>(value).value.value_or(key.fallback.get<bool>());
}

Result<int64_t> read_count_key(platform::App& app, const ExtraKey& key) {
    auto value = TRY(read_extra_key(app, key));
    return field_value<int64_t>(value).value.value_or(key.fallback.get<int64_t>());
}

Status write_extra_key(platform::App& app, const ExtraKey& key, const SortedJson& value) {
    if (!key.valid(value))
        return fail(ErrorKind::InvalidArgument,
                    fmt::format("invalid value for {}: {}", key.name, value.dump()));
    auto path = TRY(settings_file_path(app));
    // Held from loading to replacing the file, so that no other holder's key is lost in between.
    auto guard = TRY(lock_settings_io(settings_state(app).io));
    std::optional<SortedJson> stored = read_settings_object(path);
    if (!stored) {
        // Never a file the settings cannot be read from: the record it stands for, too.
        auto settings = read_settings_unlocked(path);
        stored = SortedJson(to_json(settings ? *settings : default_app_settings()));
    }
    (*stored)[key.name] = value;
    return write_json_atomically(path, *stored);
}

}  // namespace tandlet::settings
