#include "platform/gtk/desktop_pet_panel.h"

#include <cmath>

#include <fmt/format.h>

namespace tandlet::platform::gtk {

namespace {

bool well_formed(const RgbaImage& image) {
    return image.width != 0 && image.height != 0 &&
           image.rgba.size() == size_t(image.width) * image.height * 4;
}

// An image surface of the image's size: `reuse` when it already has that size, else a new one
// (the caller then lets go of `reuse`); nothing when cairo cannot make one.
cairo_surface_t* surface_sized_for(const RgbaImage& image, cairo_surface_t* reuse) {
    if (reuse && cairo_image_surface_get_width(reuse) == int(image.width) &&
        cairo_image_surface_get_height(reuse) == int(image.height))
        return reuse;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(image.width), int(image.height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// Cairo wants premultiplied ARGB in native-endian 32-bit words. `opaque` draws every visible
// pixel at full strength, for a screen that cannot blend.
void fill_premultiplied(cairo_surface_t* surface, const RgbaImage& image, bool opaque) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* p = image.rgba.data();
    for (uint32_t y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (uint32_t x = 0; x < image.width; ++x, p += 4) {
            const uint32_t a = opaque && p[3] != 0 ? 255 : p[3];
            // Pixel art is almost all clear or solid pixels, which need no arithmetic.
            if (a == 0) {
                row[x] = 0;
            } else if (a == 255) {
                row[x] = 0xff000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            } else {
                auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
                row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
            }
        }
    }
    cairo_surface_mark_dirty(surface);
}

std::vector<uint8_t> visible_mask(const RgbaImage& image) {
    std::vector<uint8_t> mask(size_t(image.width) * image.height);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = image.rgba[i * 4 + 3] != 0;
    return mask;
}

// The visible pixels as one rectangle per run of a row, made in one go: a union per run
// would rebuild the region for every run.
cairo_region_t* region_of(const std::vector<uint8_t>& mask, uint32_t width, uint32_t height) {
    std::vector<cairo_rectangle_int_t> runs;
    for (uint32_t y = 0; y < height; ++y) {
        const size_t row = size_t(y) * width;
        for (uint32_t x = 0; x < width;) {
            if (!mask[row + x]) {
                ++x;
                continue;
            }
            const uint32_t start = x;
            while (x < width && mask[row + x]) ++x;
            runs.push_back({int(start), int(y), int(x - start), 1});
        }
    }
    return cairo_region_create_rectangles(runs.data(), int(runs.size()));
}

}  // namespace

PointFrame primary_point_frame() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!primary && display && gdk_display_get_n_monitors(display) > 0)
        primary = gdk_display_get_monitor(display, 0);
    if (!primary) return {};
    GdkRectangle geometry;
    gdk_monitor_get_geometry(primary, &geometry);
    return {double(geometry.x), double(geometry.y + geometry.height)};
}

DesktopPetPanel::~DesktopPetPanel() {
    if (window_) {
        g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(window_), this);
        gtk_widget_destroy(window_);
    }
    if (picture_) cairo_surface_destroy(picture_);
}

Status DesktopPetPanel::create(const RgbaImage& image) {
    if (window_) return {};
    if (!gdk_display_get_default()) return fail("no display for the desktop pet");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gw = GTK_WINDOW(window);
    gtk_window_set_title(gw, "Tandlet Desktop Pet");
    gtk_window_set_decorated(gw, FALSE);
    gtk_window_set_resizable(gw, FALSE);
    gtk_window_set_keep_above(gw, TRUE);
    gtk_window_stick(gw);
    gtk_window_set_skip_taskbar_hint(gw, TRUE);
    gtk_window_set_skip_pager_hint(gw, TRUE);
    gtk_window_set_accept_focus(gw, FALSE);
    gtk_window_set_focus_on_map(gw, FALSE);
    // A utility window: window managers keep it out of Alt+Tab cycling.
    gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_UTILITY);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
        gtk_widget_set_visual(window, rgba);
    gtk_widget_set_app_paintable(window, TRUE);
    if (image.width && image.height) {
        width_ = image.width;
        height_ = image.height;
    }
    gtk_window_set_default_size(gw, int(width_), int(height_));
    gtk_widget_set_size_request(window, int(width_), int(height_));
    gtk_widget_add_events(
        window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
    g_signal_connect(window, "draw", G_CALLBACK(on_draw), this);
    g_signal_connect(window, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(window, "button-release-event", G_CALLBACK(on_button), this);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(on_motion), this);
    g_signal_connect(gtk_widget_get_screen(window), "composited-changed",
                     G_CALLBACK(on_composited_changed), this);
    window_ = window;
    set_image(image);
    return {};
}

void DesktopPetPanel::set_image(const RgbaImage& image) {
    if (!well_formed(image)) return;  // a malformed frame leaves the last good one on screen
    // An animation repeats frames: one like the picture on screen is not drawn again.
    if (picture_ && image.width == image_.width && image.height == image_.height &&
        image.rgba == image_.rgba)
        return;
    image_ = image;
    draw_picture();
}

bool DesktopPetPanel::composited() const {
    GdkScreen* screen = window_ ? gtk_widget_get_screen(window_) : gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen);
}

void DesktopPetPanel::on_composited_changed(GdkScreen*, gpointer data) {
    static_cast<DesktopPetPanel*>(data)->draw_picture();
}

void DesktopPetPanel::draw_picture() {
    if (!well_formed(image_)) return;
    const bool blended = composited();
    cairo_surface_t* picture = surface_sized_for(image_, picture_);
    if (!picture) return;
    if (picture != picture_) {
        if (picture_) cairo_surface_destroy(picture_);
        picture_ = picture;
    }
    fill_premultiplied(picture_, image_, !blended);
    if (!window_) return;
    if (blended) {
        if (!shaped_mask_.empty()) gtk_widget_shape_combine_region(window_, nullptr);
        shaped_mask_.clear();
    } else if (std::vector<uint8_t> mask = visible_mask(image_); mask != shaped_mask_) {
        // Most frames of an animation keep the outline: reshape only when it changes.
        cairo_region_t* region = region_of(mask, image_.width, image_.height);
        gtk_widget_shape_combine_region(window_, region);
        cairo_region_destroy(region);
        shaped_mask_ = std::move(mask);
    }
    gtk_widget_queue_draw(window_);
}

void DesktopPetPanel::set_top_left(double x, double y) {
    // Every frame repeats the position: only a change becomes a request to the X server.
    if (x == left_ && y == top_ && window_ && gtk_widget_get_visible(window_)) return;
    left_ = x;
    top_ = y;
    move_window();
}

void DesktopPetPanel::move_window() {
    if (!window_) return;
    const PointFrame points = primary_point_frame();
    gtk_window_move(GTK_WINDOW(window_), int(std::lround(points.to_root_x(left_))),
                    int(std::lround(points.to_root_y(top_))));
}

Rect DesktopPetPanel::frame() const {
    // Where the panel really is: the X server or window manager may have kept it on screen
    // rather than where it was asked to go, and a drag must start from there.
    if (window_ && gtk_widget_get_mapped(window_)) {
        int x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
        const PointFrame points = primary_point_frame();
        return {points.to_points_x(x), points.to_points_y(y) - height_, width_, height_};
    }
    return {left_, top_ - height_, width_, height_};
}

void DesktopPetPanel::order_front() {
    if (!window_) return;
    if (!gtk_widget_get_visible(window_)) {
        gtk_widget_show(window_);
        // Shown windows may be placed by the window manager: put it back where it belongs.
        move_window();
    }
    if (GdkWindow* gdk = gtk_widget_get_window(window_)) gdk_window_raise(gdk);
}

void DesktopPetPanel::order_out() {
    if (window_) gtk_widget_hide(window_);
    pressed_ = false;
}

gboolean DesktopPetPanel::on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<DesktopPetPanel*>(data);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    if (self->picture_) {
        cairo_set_source_surface(cr, self->picture_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    }
    return TRUE;
}

gboolean DesktopPetPanel::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<DesktopPetPanel*>(data);
    if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
    if (event->type == GDK_BUTTON_PRESS) {
        self->pressed_ = true;
        self->deliver(PetMouseType::Down, event->x, event->y, event->x_root, event->y_root);
    } else if (event->type == GDK_BUTTON_RELEASE && self->pressed_) {
        self->pressed_ = false;
        self->deliver(PetMouseType::Up, event->x, event->y, event->x_root, event->y_root);
    }
    return TRUE;
}

gboolean DesktopPetPanel::on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<DesktopPetPanel*>(data);
    if (!self->pressed_) return FALSE;
    self->deliver(PetMouseType::Dragged, event->x, event->y, event->x_root, event->y_root);
    return TRUE;
}

void DesktopPetPanel::deliver(PetMouseType type, double window_x, double window_y, double root_x,
                              double root_y) {
    if (!mouse_handler_) return;
    const PointFrame points = primary_point_frame();
    // GDK gives logical pixels, which are the screen points at every scale factor.
    PetMouseEvent event{type, window_x, height_ - window_y, points.to_points_x(root_x),
                        points.to_points_y(root_y)};
    auto handler = mouse_handler_;  // the handler may replace itself
    handler(event);
}

}  // namespace tandlet::platform::gtk
