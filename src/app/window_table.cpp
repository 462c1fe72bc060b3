#include "app/window_table.h"

#include <algorithm>
#include <map>

#include "common/windows.h"
#include "tray/tray_popover.h"
#include "update_window/update.h"

namespace tandlet::app {

const std::vector<platform::WindowSpec>& window_table() {
    // label, title, page, width, height, at start, decorations, transparent, on top, skip
    // taskbar, hidden by Escape, page load. No Linux display reports a notch, and the desktop
    // pet's panel takes the pet window's place: neither window ever shows, so neither gets a
    // page. The activity page has nothing to do until it is seen. The windows that a feature
    // makes when it first needs them are described by that feature.
    using platform::PageLoad;
    static const std::vector<platform::WindowSpec> table = {
        tray::popover_window_spec(),
        {kPetLabel, "Tandlet Pet", "index.html?window=pet", 120, 120, true, false, true, true, true,
         false, PageLoad::Never},
        {kNotchLabel, "Tandlet Notch", "index.html?window=notch", 240, 64, true, false, true, true,
         true, false, PageLoad::Never},
        {kSettingsLabel, "Tandlet Settings", "index.html?window=settings", 440, 660, true, true,
         false, false, false, false, PageLoad::AtCreation},
        {kActivityLabel, "Tandlet Activity", "index.html?window=activity", 680, 850, true, true,
         false, false, false, false, PageLoad::OnFirstShow},
        update_window::update_window_spec(),
    };
    return table;
}

std::optional<platform::WindowSpec> window_spec(const std::string& label) {
    for (const auto& spec : window_table())
        if (spec.label == label) return spec;
    return std::nullopt;
}

const std::vector<std::string_view>& facility_grants(const std::string& label) {
    // Every page subscribes to events. Links leave through the URL opener from the pages
    // that show text; the pet and notch pages only draw. The update page alone publishes an
    // event of its own (the update it found) and alone downloads, installs and restarts;
    // the settings page shows the version, asks for checks and owns start at login. The
    // pet is the window that is dragged and reads its own place to do so.
    static const std::map<std::string, std::vector<std::string_view>, std::less<>> grants = {
        {kPopoverLabel, {"event:listen", "event:unlisten", "opener:open_url"}},
        {kPetLabel,
         {"event:listen", "event:unlisten", "window:start_dragging", "window:inner_position",
          "window:inner_size", "window:scale_factor"}},
        {kNotchLabel, {"event:listen", "event:unlisten"}},
        {kSettingsLabel,
         {"event:listen", "event:unlisten", "opener:open_url", "app:version",
          "autostart:is_enabled", "autostart:enable", "autostart:disable", "updater:check"}},
        {kActivityLabel, {"event:listen", "event:unlisten", "opener:open_url"}},
        {kUpdateLabel,
         {"event:listen", "event:unlisten", "event:emit", "opener:open_url", "app:version",
          "updater:check", "updater:download_and_install", "updater:close", "process:restart"}},
    };
    static const std::vector<std::string_view> none;
    auto found = grants.find(label);
    return found == grants.end() ? none : found->second;
}

bool facility_granted(const std::string& label, std::string_view facility) {
    const auto& granted = facility_grants(label);
    return std::find(granted.begin(), granted.end(), facility) != granted.end();
}

}  // namespace tandlet::app
