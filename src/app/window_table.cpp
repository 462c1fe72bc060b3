#include "app/window_table.h"

#include "common/windows.h"
#include "tray/tray_popover.h"
#include "update/update.h"

namespace tandlet::app {

const std::vector<platform::WindowSpec>& window_table() {
    // label, title, page, width, height, at start, decorations, transparent, on top, skip
    // taskbar, hidden by Escape, page load. No Linux display reports a notch, and the native
    // desktop pet takes the pet window's place: neither window ever shows, so neither gets a
    // page. The activity page has nothing to do until it is seen. The windows that a feature
    // makes when it first needs them are described by that feature.
    using platform::PageLoad;
    static const std::vector<platform::WindowSpec> table = {
        window::popover_window_spec(),
        {kPetLabel, "Tandlet Pet", "index.html?window=pet", 120, 120, true, false, true, true, true,
         false, PageLoad::Never},
        {kNotchLabel, "Tandlet Notch", "index.html?window=notch", 240, 64, true, false, true, true,
         true, false, PageLoad::Never},
        {kSettingsLabel, "Tandlet Settings", "index.html?window=settings", 440, 660, true, true,
         false, false, false, false, PageLoad::AtCreation},
        {kActivityLabel, "Tandlet Activity", "index.html?window=activity", 680, 850, true, true,
         false, false, false, false, PageLoad::OnFirstShow},
        window::update_window_spec(),
    };
    return table;
}

std::optional<platform::WindowSpec> window_spec(const std::string& label) {
    for (const auto& spec : window_table())
        if (spec.label == label) return spec;
    return std::nullopt;
}

}  // namespace tandlet::app
