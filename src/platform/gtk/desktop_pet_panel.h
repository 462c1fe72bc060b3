#pragma once
// The floating desktop pet: an undecorated, transparent GtkWindow that stays above the other
// windows on every workspace, never takes focus and stays out of the taskbar, pager and window
// cycling. It shows the pet's RGBA frame 1:1 and reports pointer presses, drags and releases
// in screen points (origin at the bottom-left of the primary monitor, y up). Without a
// compositor the X server cannot show transparency: the window is then shaped to the pet's
// visible pixels (X Shape), which it draws opaque. Either way only those pixels take the
// pointer: a click beside the pet reaches the window below. Each picture is drawn once into
// a pixmap on the X server and kept; a frame is then the window's background, which the X
// server paints. It is raised when shown and, without a window manager to keep it above,
// when another window comes over it; not at every frame. While the active window on its monitor is
// fullscreen, the panel hides. Main thread only.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace tandlet::platform::gtk {

// Screen points (bottom-left origin, y up) from GDK root coordinates (top-left origin, y
// down, logical pixels) and back, against the primary monitor.
struct PointFrame {
    double left = 0;    // primary monitor's left edge, root coordinates
    double bottom = 0;  // primary monitor's bottom edge, root coordinates
    double to_points_x(double root_x) const { return root_x - left; }
    double to_points_y(double root_y) const { return bottom - root_y; }
    double to_root_x(double x) const { return left + x; }
    double to_root_y(double y) const { return bottom - y; }
};
PointFrame primary_point_frame();

class ServerPicture;
class ShapedWindowPainter;

class DesktopPetPanel : public DesktopPetSurface {
  public:
    DesktopPetPanel();
    ~DesktopPetPanel() override;
    DesktopPetPanel(const DesktopPetPanel&) = delete;
    DesktopPetPanel& operator=(const DesktopPetPanel&) = delete;

    bool exists() const override { return window_ != nullptr; }
    Status create(const RgbaImage& image) override;
    void set_image(const RgbaImage& image) override;
    void set_layers(const DesktopPetLayers& layers) override;
    void set_top_left(double x, double y) override;
    Rect frame() const override;
    void order_front() override;
    void order_out() override;
    void set_mouse_handler(std::function<void(const PetMouseEvent&)> handler) override {
        mouse_handler_ = std::move(handler);
    }
    void set_screen_change_handler(std::function<void()> changed) override {
        screen_changed_ = std::move(changed);
    }
    void set_hides_for_fullscreen(bool hides) override;

    GtkWindow* window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
    // Pictures kept on the X server, one per pet layer seen (for tests).
    size_t kept_pictures() const { return kept_.size(); }

  private:
    static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data);
    static gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer data);
    static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data);
    static void on_composited_changed(GdkScreen* screen, gpointer data);
    static void on_monitors_changed(GdkScreen* screen, gpointer data);
    static GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent* event, gpointer data);
    bool composited() const;
    ServerPicture* picture_for(uint64_t key, const std::shared_ptr<const RgbaImage>& image);
    std::unique_ptr<ServerPicture> make_picture(const RgbaImage& image) const;
    void show_pictures();
    void forget_pictures();
    // Without a window manager that keeps it above, a window mapped or moved over the panel
    // raises it again, at most every so often, so that two windows that both want to be on
    // top do not trade places without end.
    // A root window's child `window` mapped (no box) or moved or restacked to `box`.
    void follow_stacking(unsigned long window, bool override_redirect,
                         std::optional<GdkRectangle> box);
    void raise_when_covered();
    // Fullscreen: the active window (EWMH _NET_ACTIVE_WINDOW on the root) is followed by its
    // property and structure events; while it is fullscreen on the pet's monitor the panel
    // hides.
    void follow_active_window();
    bool active_window_covers_pet() const;
    void update_fullscreen();
    void move_window();
    void deliver(PetMouseType type, double window_x, double window_y, double root_x, double root_y);

    GtkWidget* window_ = nullptr;
    GdkWindow* root_ = nullptr;  // watched for work area and active window changes
    unsigned long active_ = 0;   // the active window whose events this panel selected, if any
    bool hides_for_fullscreen_ = true;
    bool wanted_ = false;           // ordered front and not out since
    bool over_fullscreen_ = false;  // hidden for a fullscreen window
    DesktopPetLayers layers_;       // on screen
    std::unordered_map<uint64_t, std::unique_ptr<ServerPicture>> kept_;
    uint64_t next_image_key_ = 0;  // keys of set_image's pictures count down from the top
    ServerPicture* pet_ = nullptr;
    std::unique_ptr<ServerPicture> countdown_;
    uint64_t countdown_key_ = 0;
    std::unique_ptr<ShapedWindowPainter> painter_;
    GdkRectangle own_box_{-(1 << 19), -(1 << 19), 1 << 20, 1 << 20};  // root coordinates
    int64_t covered_raise_us_ = 0;  // monotonic time of the last raise for a covering window
    bool raise_due_ = false;        // covered again too soon: raised at the next frame
    double width_ = 120;
    double height_ = 120;
    double left_ = 0;  // top-left corner, screen points
    double top_ = 0;
    bool pressed_ = false;
    std::function<void(const PetMouseEvent&)> mouse_handler_;
    std::function<void()> screen_changed_;
};

}  // namespace tandlet::platform::gtk
