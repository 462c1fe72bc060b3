#include "app/window_table.h"

namespace tandlet::app {

const std::vector<platform::WindowSpec>& window_table() {
    // label, title, page, width, height, at start, decorations, transparent, on top, skip
    // taskbar, hidden by Escape
    static const std::vector<platform::WindowSpec> table = {
        {"popover", "Tandlet Timer", "index.html?window=popover", 320, 365, false, false, false,
         true, true, true},
        {"pet", "Tandlet Pet", "index.html?window=pet", 120, 120, true, false, true, true, true},
        {"notch", "Tandlet Notch", "index.html?window=notch", 240, 64, true, false, true, true,
         true},
        {"settings", "Tandlet Settings", "index.html?window=settings", 440, 660, true, true, false,
         false, false},
        {"activity", "Tandlet Activity", "index.html?window=activity", 680, 850, true, true, false,
         false, false},
        {"update", "Tandlet Update", "index.html?window=update", 440, 360, false, true, false, true,
         false},
    };
    return table;
}

std::optional<platform::WindowSpec> window_spec(const std::string& label) {
    for (const auto& spec : window_table())
        if (spec.label == label) return spec;
    return std::nullopt;
}

}  // namespace tandlet::app
