/*
 * Builds the snapshot of accent and theme, writes it as JSON and filters out repeats by comparing
 * it with the caller's remembered one.
 */
#include "appearance/appearance.h"

namespace tandlet::appearance {

Json to_json(const AppearanceSnapshot& snapshot) {
    Json j = Json::object();
    j["accent"] = to_json(snapshot.accent);
    j["theme"] = snapshot.theme;
    return j;
}

AppearanceSnapshot current_appearance_snapshot(platform::App& app) {
    const platform::AccentColor c = app.accent_color().value_or(kDefaultAccentColor);
    return AppearanceSnapshot{SystemAccentColor::from_components(c.red, c.green, c.blue, c.alpha),
                              "system"};
}

std::optional<AppearanceSnapshot> take_changed_appearance_snapshot(
    std::optional<AppearanceSnapshot>& last, const AppearanceSnapshot& current) {
    // An empty `last` matches nothing, so the first snapshot is returned as a change.
    if (last && *last == current) return std::nullopt;
    last = current;
    return current;
}

}  // namespace tandlet::appearance
