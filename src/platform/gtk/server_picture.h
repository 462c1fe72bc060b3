#pragma once
// The desktop pet's pictures on the X server, and the window that shows them. A picture is
// drawn once into a pixmap of the window's depth, its visible pixels kept as rectangles. A
// frame then becomes the window's background: the X server paints it, and paints it again
// wherever the window is uncovered or its outline grows, with no drawing by the program and
// none by GTK (which would paint into a fresh buffer and copy that, at every frame).
// Main thread. Only for .cpp files: it brings in Xlib.
#include <gdk/gdk.h>

#include <memory>
#include <vector>

#include "platform/gtk/owned.h"
#include "platform/platform.h"

// Xlib names a type of its own Status, as a macro; ours is meant below, so every X header
// comes first.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#undef Status

namespace tandlet::platform::gtk {

class ServerPicture {
  public:
    // The image in a new pixmap for `window` (realized); `opaque` draws every visible pixel
    // at full strength, for a screen that cannot blend. Nothing for a malformed image or
    // when the X server cannot make the pixmap.
    static std::unique_ptr<ServerPicture> make(GdkWindow* window, const RgbaImage& image,
                                               bool opaque);
    ~ServerPicture();
    ServerPicture(const ServerPicture&) = delete;
    // Draws another image of the same size into the pixmap, for a picture that changes (the
    // countdown, once a second): the pixmap is made once, and only a new pixmap needs the
    // X server's word that it could be made. False, and nothing changed, for another size.
    bool redraw(const RgbaImage& image, bool opaque);
    ServerPicture& operator=(const ServerPicture&) = delete;

    Pixmap pixmap() const { return pixmap_; }
    // The same pixmap for cairo, for GTK's own drawing of the window.
    cairo_surface_t* surface() const { return surface_.get(); }
    // The visible pixels: one rectangle per run of a row, rows top to bottom.
    const std::vector<XRectangle>& outline() const { return outline_; }
    unsigned width() const { return width_; }
    unsigned height() const { return height_; }

  private:
    ServerPicture() = default;

    Display* display_ = nullptr;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool words_ = false;  // images go to the X server as they are, without cairo
    Pixmap pixmap_ = None;
    GC gc_ = nullptr;
    Owned<cairo_surface_t, cairo_surface_destroy> surface_;
    std::vector<XRectangle> outline_;
    unsigned width_ = 0;
    unsigned height_ = 0;
};

// Shows a pet picture with the countdown over it (the two share no pixel) in one X window.
class ShapedWindowPainter {
  public:
    explicit ShapedWindowPainter(GdkWindow* window);
    ~ShapedWindowPainter();
    ShapedWindowPainter(const ShapedWindowPainter&) = delete;
    ShapedWindowPainter& operator=(const ShapedWindowPainter&) = delete;

    Window window() const { return window_; }
    // Makes the pictures the window's content, and its outline theirs: the outline takes the
    // pointer, and with `cut` the window is cut to it as well, for a screen that cannot show
    // transparency. Only what changed becomes a request; the caller flushes.
    void show(const ServerPicture& pet, const ServerPicture* countdown, bool cut);
    // Paints the window again from the frame shown last, should GTK have set its background
    // behind our back and asked for exposures again.
    void repaint();
    // Before pictures shown here go: nothing is painted again until the next show(), which
    // sets everything afresh.
    void forget();
    void flush();

  private:
    void set_outline(const ServerPicture& pet, const ServerPicture* countdown, bool cut);
    Pixmap compose(const ServerPicture& pet, const ServerPicture& countdown);

    Display* display_;
    Window window_;
    int depth_;
    bool has_shapes_ = false;
    GC copy_ = nullptr;            // no clip
    GC countdown_copy_ = nullptr;  // clipped to the countdown's visible pixels
    bool clipped_ = false;
    std::vector<XRectangle> clip_;
    // Pet and countdown composed, two in turn: the X server may read the background pixmap
    // again at any time, so the one set is never drawn into.
    Pixmap composed_[2] = {None, None};
    unsigned composed_width_ = 0;
    unsigned composed_height_ = 0;
    int next_composed_ = 0;
    Pixmap background_ = None;
    // The outline the window has now.
    bool shaped_ = false;
    bool cut_ = false;
    std::vector<XRectangle> pet_outline_;
    std::vector<XRectangle> countdown_outline_;
};

}  // namespace tandlet::platform::gtk
