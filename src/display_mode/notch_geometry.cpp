/*
 * Works out where the shelf goes from one screen record and turns the result into JSON. The
 * horizontal place and the depth come from the gap between the two top-bar strips, or from a
 * centred default when that gap is missing or implausible. The safe-area inset alone then decides
 * whether a notch is reported; without one the frames are still filled in, next to a fallback
 * reason.
 */
#include "display_mode/notch_geometry.h"

#include <algorithm>
#include <cmath>

namespace tandlet::display_mode {

namespace {

constexpr double kShelfWidth = 240;
constexpr double kShelfHeight = 64;

ScreenFrame frame_of(const platform::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

struct NotchCandidate {
    double left = 0;
    double width = 0;
    double height = 0;
};

// The gap between the top-bar strips either side of the notch, when both strips are reported
// and the gap is a plausible cut-out of this screen.
std::optional<NotchCandidate> notch_between(const platform::MainScreen& screen) {
    if (!screen.auxiliary_top_left_area || !screen.auxiliary_top_right_area) return std::nullopt;
    const platform::Rect& a = *screen.auxiliary_top_left_area;
    const platform::Rect& b = *screen.auxiliary_top_right_area;
    const platform::Rect& f = screen.frame;
    NotchCandidate c;
    // With one strip from x 0 to 650 and the other starting at 850, left is 650 and width 200.
    c.left = a.x + a.width;
    c.width = b.x - c.left;
    // Measured from the screen's top edge down to the lower of the strips' bottom edges: a screen
    // 982 high from y 0, with strips at y 950, gives 32.
    c.height = (f.y + f.height) - std::min(a.y, b.y);
    // Touching or overlapping strips give a width of zero or less; they and values that are not
    // finite end in the centred default.
    bool detected = std::isfinite(c.left) && std::isfinite(c.width) && c.width > 0 &&
                    c.width < f.width && std::isfinite(c.height) && c.height > 0 &&
                    c.height <= f.height;
    if (!detected) return std::nullopt;
    return c;
}

}  // namespace

NotchGeometry notch_geometry_for(const std::optional<platform::MainScreen>& screen) {
    NotchGeometry g;
    if (!screen) {
        g.screen_frame = {0, 0, kShelfWidth, kShelfHeight};
        g.visible_frame = {0, 0, kShelfWidth, kShelfHeight};
        g.window_frame = {0, 0, kShelfWidth, kShelfHeight};
        g.fallback_reason = kScreenUnavailable;
        return g;
    }
    const platform::Rect& f = screen->frame;
    const double top_inset = screen->safe_area_insets.top;

    double x, width, depth;
    if (auto notch = notch_between(*screen)) {
        x = notch->left;
        width = notch->width;
        depth = notch->height;
    } else {
        // Without the strips, a shelf of the usual width centred under the safe-area top.
        x = f.x + std::max((f.width - kShelfWidth) / 2, 0.0);
        // The clamp above keeps the shelf from starting left of a screen narrower than 240; on one
        // 1440 wide it starts 600 in.
        width = kShelfWidth;
        depth = std::max(top_inset, 0.0);
    }

    if (top_inset > 0) {
        // The shelf reaches one point up into the notch so no seam shows between them.
        double overlap = std::min(depth, 1.0);
        // With f.y 0 and a depth of 32, y is 31 and the height 65, so the far edge is still 96. A
        // depth under one point shrinks the overlap to match, so y does not fall below f.y.
        g.window_frame = {x, f.y + depth - overlap, width, overlap + kShelfHeight};
    } else {
        g.window_frame = {x, f.y + depth, width, kShelfHeight};
        g.fallback_reason = kSafeAreaTopNotDetected;
    }
    // Strips without an inset do not count as a notch, while an inset without usable strips does.
    g.has_notch = top_inset > 0;
    g.screen_frame = frame_of(f);
    g.visible_frame = frame_of(screen->visible_frame);
    g.safe_area_insets = screen->safe_area_insets;
    return g;
}

NotchGeometry current_notch_geometry(const platform::App& app) {
    return notch_geometry_for(app.main_screen());
}

Json to_json(const ScreenFrame& frame) {
    Json j = Json::object();
    j["x"] = frame.x;
    j["y"] = frame.y;
    j["width"] = frame.width;
    j["height"] = frame.height;
    return j;
}

Json to_json(const SafeAreaInsets& insets) {
    Json j = Json::object();
    j["top"] = insets.top;
    j["left"] = insets.left;
    j["bottom"] = insets.bottom;
    j["right"] = insets.right;
    return j;
}

Json to_json(const NotchGeometry& geometry) {
    Json j = Json::object();
    j["hasNotch"] = geometry.has_notch;
    j["screenFrame"] = to_json(geometry.screen_frame);
    j["visibleFrame"] = to_json(geometry.visible_frame);
    j["safeAreaInsets"] = to_json(geometry.safe_area_insets);
    j["windowFrame"] = to_json(geometry.window_frame);
    j["fallbackReason"] =
        geometry.fallback_reason ? Json(*geometry.fallback_reason) : Json(nullptr);
    return j;
}

}  // namespace tandlet::display_mode
