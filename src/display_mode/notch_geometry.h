#pragma once
// Where the notch shelf goes on the main screen, measured from the platform's main screen
// record (screen points, origin bottom-left). On Linux no screen reports a safe-area inset,
// so the record always carries a fallback reason there.
#include <optional>
#include <string>

#include "common/json.h"
#include "platform/platform.h"

namespace tandlet::display_mode {

struct ScreenFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ScreenFrame&) const = default;
};

using SafeAreaInsets = platform::SafeAreaInsets;

inline constexpr const char* kScreenUnavailable = "screen-unavailable";
inline constexpr const char* kSafeAreaTopNotDetected = "safe-area-top-not-detected";

struct NotchGeometry {
    bool has_notch = false;
    ScreenFrame screen_frame;
    ScreenFrame visible_frame;
    SafeAreaInsets safe_area_insets;
    ScreenFrame window_frame;
    std::optional<std::string> fallback_reason;  // empty when the shelf can be shown
};

// The geometry for a main screen record; no screen gives the "screen-unavailable" record.
NotchGeometry notch_geometry_for(const std::optional<platform::MainScreen>& screen);
// The geometry of the current main screen. Main thread.
NotchGeometry current_notch_geometry(const platform::App& app);

Json to_json(const ScreenFrame& frame);
Json to_json(const SafeAreaInsets& insets);
Json to_json(const NotchGeometry& geometry);

}  // namespace tandlet::display_mode
