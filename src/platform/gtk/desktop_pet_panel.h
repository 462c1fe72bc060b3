#pragma once
// The floating desktop pet: an undecorated, transparent GtkWindow that stays above the other
// windows on every workspace, never takes focus and stays out of the taskbar, pager and window
// cycling. It shows the pet's RGBA frame 1:1 and reports pointer presses, drags and releases
// in screen points (origin at the bottom-left of the primary monitor, y up). Without a
// compositor the X server cannot show transparency: the window is then shaped to the pet's
// visible pixels (X Shape), which it draws opaque. Main thread only.
#include <gtk/gtk.h>

#include <functional>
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

class DesktopPetPanel : public DesktopPetSurface {
  public:
    DesktopPetPanel() = default;
    ~DesktopPetPanel() override;
    DesktopPetPanel(const DesktopPetPanel&) = delete;
    DesktopPetPanel& operator=(const DesktopPetPanel&) = delete;

    bool exists() const override { return window_ != nullptr; }
    Status create(const RgbaImage& image) override;
    void set_image(const RgbaImage& image) override;
    void set_top_left(double x, double y) override;
    Rect frame() const override;
    void order_front() override;
    void order_out() override;
    void set_mouse_handler(std::function<void(const PetMouseEvent&)> handler) override {
        mouse_handler_ = std::move(handler);
    }

    GtkWindow* window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }

  private:
    static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data);
    static gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer data);
    static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data);
    static void on_composited_changed(GdkScreen* screen, gpointer data);
    bool composited() const;
    void draw_picture();
    void move_window();
    void deliver(PetMouseType type, double window_x, double window_y, double root_x, double root_y);

    GtkWidget* window_ = nullptr;
    cairo_surface_t* picture_ = nullptr;
    RgbaImage image_;
    std::vector<uint8_t> shaped_mask_;  // the visible pixels the window is shaped to, if shaped
    double width_ = 120;
    double height_ = 120;
    double left_ = 0;  // top-left corner, screen points
    double top_ = 0;
    bool pressed_ = false;
    std::function<void(const PetMouseEvent&)> mouse_handler_;
};

}  // namespace tandlet::platform::gtk
