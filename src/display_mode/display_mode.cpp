/*
 * Switches the pet's surface by hiding what the new mode does not use and then showing what it
 * does. Each step returns its error at once, so a failure leaves the earlier steps in force and
 * the later ones undone. The notch branch can succeed without showing anything, because the shelf
 * also waits for its page through the flags in the shared notch state.
 */
#include "display_mode/display_mode.h"

#include <fmt/format.h>

#include "desktop_pet/desktop_pet.h"
#include "display_mode/notch.h"
#include "display_mode/notch_geometry.h"

namespace tandlet::display_mode {

namespace {

Status apply_notch_mode(platform::App& app) {
    if (Status s = hide_window(app, kPetLabel); !s) return s;
    if (Status s = desktop_pet::hide_desktop_pet(app); !s) return s;
    NotchGeometry geometry = current_notch_geometry(app);

    // The pet window and the floating panel are already hidden here, so falling back leaves
    // neither in view.
    if (!geometry.has_notch) {
        // The saved mode stays "notch"; the settings page tells the user it fell back.
        notch_state(app).wants_visibility = false;
        if (Status s = hide_window(app, kNotchLabel); !s) return s;
        Json payload = Json::object();
        payload["fallbackReason"] =
            geometry.fallback_reason ? Json(*geometry.fallback_reason) : Json(nullptr);
        return with_context(app.emit("notch:unavailable", payload, kSettingsLabel),
                            "Failed to emit notch unavailable event: ");
    }

    if (!app.has_window(kNotchLabel)) return {};
    // Set before the final call, which reads it. If the page is not ready yet, that call returns
    // success, and the page's ready signal shows the window later, already sized and placed.
    notch_state(app).wants_visibility = true;
    const ScreenFrame& frame = geometry.window_frame;
    if (Status s = with_context(app.set_size(kNotchLabel, {frame.width, frame.height}),
                                "Failed to size notch window: ");
        !s)
        return s;
    if (Status s = with_context(app.set_logical_position(kNotchLabel, {frame.x, frame.y}),
                                "Failed to position notch window: ");
        !s)
        return s;
    if (Status s = with_context(app.set_always_on_top(kNotchLabel, true),
                                "Failed to keep notch window on top: ");
        !s)
        return s;
    return show_notch_window_if_ready(app);
}

}  // namespace

Status hide_window(platform::App& app, const std::string& label) {
    if (!app.has_window(label)) return {};
    if (Status hidden = app.hide_window(label); !hidden)
        return fail(fmt::format("Failed to hide {} window: {}", label, hidden.error()));
    return {};
}

Status apply_display_mode(platform::App& app, settings::DisplayMode mode) {
    switch (mode) {
        case settings::DisplayMode::Tray:
            // Cleared before the window is hidden, so a page that reports ready afterwards does
            // not bring the shelf back.
            notch_state(app).wants_visibility = false;
            if (Status s = hide_window(app, kNotchLabel); !s) return s;
            if (Status s = hide_window(app, kPetLabel); !s) return s;
            return desktop_pet::hide_desktop_pet(app);
        case settings::DisplayMode::Desktop:
            notch_state(app).wants_visibility = false;
            if (Status s = hide_window(app, kNotchLabel); !s) return s;
            if (Status s = hide_window(app, kPetLabel); !s) return s;
            return desktop_pet::show_desktop_pet(app);
        case settings::DisplayMode::Notch:
            return apply_notch_mode(app);
    }
    // Reached just by a value outside the enumerators; nothing changes then.
    return {};
}

}  // namespace tandlet::display_mode
