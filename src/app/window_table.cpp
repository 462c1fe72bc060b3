#include "app/window_table.h"

#include "common/windows.h"

namespace tandlet::app {

const std::vector<platform::WindowSpec>& window_table() {
    // label, title, page, width, height, at start, decorations, transparent, on top, skip
    // taskbar, hidden by Escape, page load. No Linux display reports a notch, and the native
    // desktop pet takes the pet window's place: neither window ever shows, so neither gets a
    // page. The activity page has nothing to do until it is seen.
    using platform::PageLoad;
    static const std::vector<platform::WindowSpec> table = {
        {kPopoverLabel, "Tandlet Timer", "index.html?window=popover", kPopoverWidth, kPopoverHeight,
         false, false, false, true, true, true, PageLoad::AtCreation},
        {"pet", "Tandlet Pet", "index.html?window=pet", 120, 120, true, false, true, true, true,
         false, PageLoad::Never},
        {"notch", "Tandlet Notch", "index.html?window=notch", 240, 64, true, false, true, true,
         true, false, PageLoad::Never},
        {"settings", "Tandlet Settings", "index.html?window=settings", 440, 660, true, true, false,
         false, false, false, PageLoad::AtCreation},
        {"activity", "Tandlet Activity", "index.html?window=activity", 680, 850, true, true, false,
         false, false, false, PageLoad::OnFirstShow},
        {"update", "Tandlet Update", "index.html?window=update", 440, 360, false, true, false, true,
         false, false, PageLoad::AtCreation},
    };
    return table;
}

std::optional<platform::WindowSpec> window_spec(const std::string& label) {
    for (const auto& spec : window_table())
        if (spec.label == label) return spec;
    return std::nullopt;
}

}  // namespace tandlet::app
