#pragma once
// What the pages may know of the system's look: the accent colour and the theme, which
// always follows the system.
#include <optional>
#include <string>

#include "appearance/accent.h"
#include "common/json.h"
#include "platform/platform.h"

namespace tandlet::appearance {

struct AppearanceSnapshot {
    SystemAccentColor accent;
    std::string theme = "system";

    bool operator==(const AppearanceSnapshot&) const = default;
};

Json to_json(const AppearanceSnapshot& snapshot);

// The accent as the desktop reports it now, or kDefaultAccentColor when it reports none.
AppearanceSnapshot current_appearance_snapshot(platform::App& app);

// Returns `current` and remembers it in `last` unless `last` already holds an equal snapshot,
// in which case nothing changes and nothing is returned.
std::optional<AppearanceSnapshot> take_changed_appearance_snapshot(
    std::optional<AppearanceSnapshot>& last, const AppearanceSnapshot& current);

}  // namespace tandlet::appearance
