#pragma once
// Preferences kept as keys of their own beside the settings record in the settings file.
// The record's shape and its commands stay as they are; each such key is read and written
// by its owner's own commands, under the settings lock and through the atomic write.
//
// Reading: a missing key or an unreadable file reads as the key's default; a value of the
// wrong type or out of its range is repaired in the file to the default, as the pet species
// is. Writing keeps every other key; a missing or unreadable file becomes the settings
// record it reads as, with the key.
#include <cstdint>
#include <functional>

#include "common/json.h"
#include "common/result.h"
#include "platform/platform.h"

namespace tandlet::settings {

struct ExtraKey {
    const char* name;
    SortedJson fallback;
    // Whether a stored value is usable as it stands.
    std::function<bool(const SortedJson&)> valid;
};

ExtraKey bool_key(const char* name, bool fallback);
ExtraKey count_key(const char* name, int64_t fallback, int64_t min, int64_t max);

// The stored value, or the default (repaired in the file when the stored value is unusable).
Result<SortedJson> read_extra_key(platform::App& app, const ExtraKey& key);
Result<bool> read_bool_key(platform::App& app, const ExtraKey& key);
Result<int64_t> read_count_key(platform::App& app, const ExtraKey& key);

// Stores `value` under the key. A value the key does not accept is refused with an
// invalid-argument error naming the key, and nothing is written.
Status write_extra_key(platform::App& app, const ExtraKey& key, const SortedJson& value);

}  // namespace tandlet::settings
