#include "platform/gtk/desktop_pet_panel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/gtk/server_picture.h"

// Xlib names a type of its own Status, as a macro; ours is meant below.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#undef Status

namespace tandlet::platform::gtk {

namespace {

// More pet pictures than a species and behaviour have: the settings changed meanwhile.
constexpr size_t kMaxKeptPictures = 128;

// Two windows that both raise themselves when covered trade places at most this often.
constexpr int64_t kCoveredRaiseGapUs = 250'000;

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

DesktopPetPanel::DesktopPetPanel() = default;

DesktopPetPanel::~DesktopPetPanel() {
    if (root_) gdk_window_remove_filter(nullptr, on_x_event, this);
    if (window_) {
        g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(window_), this);
        gtk_widget_destroy(window_);
    }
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
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, rgba);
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
    g_signal_connect(screen, "composited-changed", G_CALLBACK(on_composited_changed), this);
    g_signal_connect(screen, "monitors-changed", G_CALLBACK(on_monitors_changed), this);
    g_signal_connect(screen, "size-changed", G_CALLBACK(on_monitors_changed), this);
    // A panel added, moved or resized changes the root window's _NET_WORKAREA; the root's
    // children are the windows that may come over the panel.
    root_ = gdk_screen_get_root_window(screen);
    gdk_window_set_events(root_, GdkEventMask(gdk_window_get_events(root_) |
                                              GDK_PROPERTY_CHANGE_MASK | GDK_SUBSTRUCTURE_MASK));
    gdk_window_add_filter(nullptr, on_x_event, this);
    // The pictures are pixmaps like the window: it needs its X window first.
    gtk_widget_realize(window);
    window_ = window;
    painter_ = std::make_unique<ShapedWindowPainter>(gtk_widget_get_window(window));
    set_image(image);
    follow_active_window();
    return {};
}

void DesktopPetPanel::set_image(const RgbaImage& image) {
    if (!image.well_formed()) return;  // a malformed frame leaves the last good one on screen
    // An animation repeats frames: one like the picture on screen is not drawn again.
    if (pet_ && layers_.pet && !layers_.countdown && layers_.pet->width == image.width &&
        layers_.pet->height == image.height && layers_.pet->rgba == image.rgba)
        return;
    // Keys given by the pet's owner count up from 1; these count down from the top and are
    // not kept beyond the next picture.
    if (next_image_key_ != 0 && kept_.count(next_image_key_) != 0) {
        if (layers_.pet_key == next_image_key_) {
            if (painter_) painter_->forget();
            pet_ = nullptr;
        }
        kept_.erase(next_image_key_);
    }
    next_image_key_ = next_image_key_ == 0 ? UINT64_MAX : next_image_key_ - 1;
    set_layers({next_image_key_, std::make_shared<const RgbaImage>(image), 0, nullptr});
}

std::unique_ptr<ServerPicture> DesktopPetPanel::make_picture(const RgbaImage& image) const {
    GdkWindow* gdk = window_ ? gtk_widget_get_window(window_) : nullptr;
    if (!gdk) return nullptr;
    return ServerPicture::make(gdk, image, !composited());
}

ServerPicture* DesktopPetPanel::picture_for(uint64_t key,
                                            const std::shared_ptr<const RgbaImage>& image) {
    if (auto found = kept_.find(key); found != kept_.end()) return found->second.get();
    if (!image) return nullptr;
    std::unique_ptr<ServerPicture> picture = make_picture(*image);
    if (!picture) return nullptr;
    if (kept_.size() >= kMaxKeptPictures) {
        painter_->forget();
        kept_.clear();
        pet_ = nullptr;
    }
    return kept_.emplace(key, std::move(picture)).first->second.get();
}

void DesktopPetPanel::set_layers(const DesktopPetLayers& layers) {
    if (!window_ || !painter_) return;
    ServerPicture* pet = picture_for(layers.pet_key, layers.pet);
    if (!pet) return;  // a malformed frame leaves the last good one on screen
    const bool same = pet == pet_ && layers.countdown_key == countdown_key_;
    if (layers.countdown_key != countdown_key_) {
        // The countdown changes once a second: its pixmap is drawn again rather than made
        // anew. The frame on screen holds a copy of it, never the pixmap itself.
        const bool redrawn =
            countdown_ && layers.countdown && countdown_->redraw(*layers.countdown, !composited());
        if (!redrawn) countdown_ = layers.countdown ? make_picture(*layers.countdown) : nullptr;
        countdown_key_ = countdown_ ? layers.countdown_key : 0;
    }
    pet_ = pet;
    layers_ = layers;
    if (!same) show_pictures();
}

void DesktopPetPanel::show_pictures() {
    if (!pet_ || !painter_) return;
    painter_->show(*pet_, countdown_.get(), !composited());
    painter_->flush();
}

void DesktopPetPanel::forget_pictures() {
    if (painter_) painter_->forget();
    kept_.clear();
    pet_ = nullptr;
    countdown_.reset();
    countdown_key_ = 0;
}

bool DesktopPetPanel::composited() const {
    GdkScreen* screen = window_ ? gtk_widget_get_screen(window_) : gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen);
}

void DesktopPetPanel::on_composited_changed(GdkScreen*, gpointer data) {
    // The pictures were drawn for the other kind of screen: draw them again.
    auto* self = static_cast<DesktopPetPanel*>(data);
    self->forget_pictures();
    const DesktopPetLayers layers = self->layers_;
    if (layers.pet) self->set_layers(layers);
}

void DesktopPetPanel::on_monitors_changed(GdkScreen*, gpointer data) {
    auto* self = static_cast<DesktopPetPanel*>(data);
    if (self->screen_changed_) {
        auto changed = self->screen_changed_;  // the handler may replace itself
        changed();
    }
}

namespace {

Atom atom(const char* name) {
    return gdk_x11_get_xatom_by_name_for_display(gdk_display_get_default(), name);
}

// A window property of 32-bit items; empty when the window or property is gone.
std::vector<unsigned long> property_items(Display* display, Window window, Atom property,
                                          Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        actual == type && format == 32 && data)
        items.assign(reinterpret_cast<unsigned long*>(data),
                     reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return items;
}

}  // namespace

GdkFilterReturn DesktopPetPanel::on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<DesktopPetPanel*>(data);
    const auto* event = static_cast<const XEvent*>(xevent);
    const Window root = self->root_ ? GDK_WINDOW_XID(self->root_) : None;
    const Window own = self->painter_ ? self->painter_->window() : None;
    if (event->type == Expose && event->xexpose.window == own) {
        // The X server paints the frame from the background; GTK need not draw it again.
        if (event->xexpose.count == 0) self->painter_->repaint();
        return GDK_FILTER_REMOVE;
    }
    if (event->type == MapNotify && event->xmap.event == root) {
        self->follow_stacking(event->xmap.window, event->xmap.override_redirect, std::nullopt);
        return GDK_FILTER_CONTINUE;
    }
    if (event->type == ConfigureNotify && event->xconfigure.event == root) {
        const XConfigureEvent& e = event->xconfigure;
        self->follow_stacking(
            e.window, e.override_redirect,
            GdkRectangle{e.x, e.y, e.width + 2 * e.border_width, e.height + 2 * e.border_width});
        return GDK_FILTER_CONTINUE;
    }
    if (event->type == PropertyNotify && event->xproperty.window == root) {
        if (event->xproperty.atom == atom("_NET_WORKAREA")) {
            on_monitors_changed(nullptr, data);
        } else if (event->xproperty.atom == atom("_NET_ACTIVE_WINDOW")) {
            self->follow_active_window();
        }
    } else if (self->active_ != 0) {
        const bool about_active =
            (event->type == PropertyNotify && event->xproperty.window == self->active_ &&
             event->xproperty.atom == atom("_NET_WM_STATE")) ||
            (event->type == ConfigureNotify && event->xconfigure.window == self->active_);
        if (event->type == DestroyNotify && event->xdestroywindow.window == self->active_) {
            self->active_ = 0;
            self->update_fullscreen();
        } else if (about_active) {
            self->update_fullscreen();
        }
    }
    return GDK_FILTER_CONTINUE;
}

void DesktopPetPanel::follow_active_window() {
    if (!root_) return;
    GdkDisplay* gdk_display = gdk_window_get_display(root_);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    const Window root = GDK_WINDOW_XID(root_);
    const auto items = property_items(display, root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    const Window active = items.empty() ? None : Window(items[0]);
    if (active != active_) {
        // Our own windows are GDK's: their event masks are left to it.
        gdk_x11_display_error_trap_push(gdk_display);
        if (active_ && !gdk_x11_window_lookup_for_display(gdk_display, active_))
            XSelectInput(display, active_, NoEventMask);
        if (active && !gdk_x11_window_lookup_for_display(gdk_display, active))
            XSelectInput(display, active, PropertyChangeMask | StructureNotifyMask);
        gdk_x11_display_error_trap_pop_ignored(gdk_display);
        active_ = active;
    }
    update_fullscreen();
}

bool DesktopPetPanel::active_window_covers_pet() const {
    if (!active_ || !root_ || !window_) return false;
    GdkDisplay* gdk_display = gdk_window_get_display(root_);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    gdk_x11_display_error_trap_push(gdk_display);
    const auto states = property_items(display, active_, atom("_NET_WM_STATE"), XA_ATOM);
    const bool fullscreen =
        std::find(states.begin(), states.end(), atom("_NET_WM_STATE_FULLSCREEN")) != states.end();
    Window root = None, child = None;
    int x = 0, y = 0, root_x = 0, root_y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    const bool placed =
        fullscreen &&
        XGetGeometry(display, active_, &root, &x, &y, &width, &height, &border, &depth) &&
        XTranslateCoordinates(display, active_, root, 0, 0, &root_x, &root_y, &child);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    if (!placed) return false;
    // The monitors of the fullscreen window's centre and of the pet's.
    GdkMonitor* covered = gdk_display_get_monitor_at_point(gdk_display, root_x + int(width / 2),
                                                           root_y + int(height / 2));
    const PointFrame points = primary_point_frame();
    GdkMonitor* pet = gdk_display_get_monitor_at_point(
        gdk_display, int(std::lround(points.to_root_x(left_ + width_ / 2))),
        int(std::lround(points.to_root_y(top_ - height_ / 2))));
    return covered && covered == pet;
}

void DesktopPetPanel::update_fullscreen() {
    const bool over = hides_for_fullscreen_ && active_window_covers_pet();
    if (over == over_fullscreen_) return;
    over_fullscreen_ = over;
    if (!window_) return;
    if (over) {
        gtk_widget_hide(window_);
        pressed_ = false;
    } else if (wanted_) {
        order_front();
    }
}

void DesktopPetPanel::set_hides_for_fullscreen(bool hides) {
    hides_for_fullscreen_ = hides;
    update_fullscreen();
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
    wanted_ = true;
    if (over_fullscreen_) return;  // back when the fullscreen window is gone
    // Above the others when it appears; after that the window manager keeps it above (it
    // asked to be), and without one raise_when_covered() does. A raise at every frame
    // would cost the X server and the window manager a restack each time.
    bool raise = raise_due_;
    if (!gtk_widget_get_visible(window_)) {
        gtk_widget_show(window_);
        // Shown windows may be placed by the window manager: put it back where it belongs.
        move_window();
        raise = true;
    }
    raise_due_ = false;
    if (GdkWindow* gdk = gtk_widget_get_window(window_); gdk && raise) gdk_window_raise(gdk);
}

void DesktopPetPanel::follow_stacking(unsigned long window, bool override_redirect,
                                      std::optional<GdkRectangle> box) {
    const Window own = painter_ ? painter_->window() : None;
    if (window == own) {
        if (box) own_box_ = *box;
        return;
    }
    // A window manager that keeps windows above others keeps the panel there: it asked to
    // be. Menus and tooltips (override-redirect) belong above the panel while they are open.
    if (override_redirect || !window_ || !gtk_widget_get_visible(window_)) return;
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (gdk_x11_screen_supports_net_wm_hint(screen,
                                            gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE")))
        return;
    // A window mapped is at the top of the stack and may be over the panel; one moved or
    // restacked is, if it overlaps it.
    if (box && !gdk_rectangle_intersect(&*box, &own_box_, nullptr)) return;
    raise_when_covered();
}

void DesktopPetPanel::raise_when_covered() {
    const int64_t now = g_get_monotonic_time();
    if (covered_raise_us_ != 0 && now - covered_raise_us_ < kCoveredRaiseGapUs) {
        raise_due_ = true;  // the next frame raises it
        return;
    }
    covered_raise_us_ = now;
    raise_due_ = false;
    if (GdkWindow* gdk = gtk_widget_get_window(window_)) gdk_window_raise(gdk);
}

void DesktopPetPanel::order_out() {
    wanted_ = false;
    if (window_) gtk_widget_hide(window_);
    pressed_ = false;
}

gboolean DesktopPetPanel::on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<DesktopPetPanel*>(data);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    // Two layers that share no pixel: the countdown over the pet is their union.
    for (ServerPicture* picture : {self->pet_, self->countdown_.get()}) {
        if (!picture || !picture->surface()) continue;
        cairo_set_source_surface(cr, picture->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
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
