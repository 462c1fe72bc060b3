#include "platform/gtk/server_picture.h"

#include <algorithm>
#include <bit>

#include "platform/gtk/owned.h"

namespace tandlet::platform::gtk {

namespace {

// Well formed, and within the X server's 16-bit sizes.
bool fits_x(const RgbaImage& image) {
    return image.well_formed() && image.width <= 0x7fff && image.height <= 0x7fff;
}

// Premultiplied ARGB in native-endian 32-bit words, as cairo and the X server's 24- and
// 32-bit TrueColor pixels have them. `opaque` draws every visible pixel at full strength, for
// a screen that cannot blend.
void fill_premultiplied(uint32_t* words, size_t stride_words, const RgbaImage& image, bool opaque) {
    const uint8_t* p = image.rgba.data();
    for (uint32_t y = 0; y < image.height; ++y) {
        uint32_t* row = words + y * stride_words;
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
}

// Whether the window's pixels are those words: then an image goes to the X server as it is,
// without cairo, which may wait for the X server while it uploads.
bool takes_words(Display* display, Visual* visual, int depth) {
    if ((depth != 24 && depth != 32) || visual->c_class != TrueColor ||
        visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool words = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) words = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return words;
}

// The visible pixels as one rectangle per run of a row: rows top to bottom, runs left to
// right, which is the banded order the X server takes without sorting.
std::vector<XRectangle> outline_of(const RgbaImage& image) {
    std::vector<XRectangle> runs;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rgba.data() + size_t(y) * image.width * 4;
        for (uint32_t x = 0; x < image.width;) {
            if (row[x * 4 + 3] == 0) {
                ++x;
                continue;
            }
            const uint32_t start = x;
            while (x < image.width && row[x * 4 + 3] != 0) ++x;
            runs.push_back({short(start), short(y), static_cast<unsigned short>(x - start), 1});
        }
    }
    return runs;
}

bool same_rectangles(const std::vector<XRectangle>& a, const std::vector<XRectangle>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const XRectangle& p, const XRectangle& q) {
            return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
        });
}

GC copying_gc(Display* display, Window window) {
    // A copy from a pixmap exposes nothing: without this every copy would send a NoExpose
    // event back, and wake the program for it.
    XGCValues values{};
    values.graphics_exposures = False;
    return XCreateGC(display, window, GCGraphicsExposures, &values);
}

}  // namespace

std::unique_ptr<ServerPicture> ServerPicture::make(GdkWindow* window, const RgbaImage& image,
                                                   bool opaque) {
    if (!fits_x(image) || !window || !GDK_IS_X11_WINDOW(window)) return nullptr;
    GdkDisplay* gdk_display = gdk_window_get_display(window);
    GdkVisual* visual = gdk_window_get_visual(window);
    std::unique_ptr<ServerPicture> picture(new ServerPicture);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    picture->display_ = display;
    picture->visual_ = gdk_x11_visual_get_xvisual(visual);
    picture->depth_ = gdk_visual_get_depth(visual);
    picture->words_ = takes_words(display, picture->visual_, picture->depth_);
    picture->width_ = image.width;
    picture->height_ = image.height;
    gdk_x11_display_error_trap_push(gdk_display);
    picture->pixmap_ = XCreatePixmap(display, GDK_WINDOW_XID(window), image.width, image.height,
                                     unsigned(picture->depth_));
    picture->gc_ = XCreateGC(display, picture->pixmap_, 0, nullptr);
    picture->surface_.reset(cairo_xlib_surface_create(display, picture->pixmap_, picture->visual_,
                                                      int(image.width), int(image.height)));
    const bool drawn = picture->redraw(image, opaque);
    if (gdk_x11_display_error_trap_pop(gdk_display) != 0 || !drawn) {
        // The pixmap was never made: nothing to free on the server.
        picture->surface_.reset();
        picture->pixmap_ = None;
        picture->gc_ = nullptr;
        return nullptr;
    }
    return picture;
}

bool ServerPicture::redraw(const RgbaImage& image, bool opaque) {
    if (!fits_x(image) || image.width != width_ || image.height != height_ || !surface_)
        return false;
    if (words_) {
        std::vector<uint32_t> words(size_t(image.width) * image.height);
        fill_premultiplied(words.data(), image.width, image, opaque);
        XImage put{};
        put.width = int(image.width);
        put.height = int(image.height);
        put.format = ZPixmap;
        put.data = reinterpret_cast<char*>(words.data());
        put.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        put.bitmap_unit = 32;
        put.bitmap_bit_order = put.byte_order;
        put.bitmap_pad = 32;
        put.depth = depth_;
        put.bytes_per_line = int(image.width * 4);
        put.bits_per_pixel = 32;
        put.red_mask = visual_->red_mask;
        put.green_mask = visual_->green_mask;
        put.blue_mask = visual_->blue_mask;
        if (!XInitImage(&put)) return false;
        XPutImage(display_, pixmap_, gc_, &put, 0, 0, 0, 0, image.width, image.height);
    } else {
        Owned<cairo_surface_t, cairo_surface_destroy> pixels(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(image.width), int(image.height)));
        if (cairo_surface_status(pixels.get()) != CAIRO_STATUS_SUCCESS) return false;
        cairo_surface_flush(pixels.get());
        fill_premultiplied(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(pixels.get())),
                           size_t(cairo_image_surface_get_stride(pixels.get())) / 4, image, opaque);
        cairo_surface_mark_dirty(pixels.get());
        bool drawn = false;
        {
            Owned<cairo_t, cairo_destroy> cr(cairo_create(surface_.get()));
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr.get(), pixels.get(), 0, 0);
            cairo_paint(cr.get());
            drawn = cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
        }
        cairo_surface_flush(surface_.get());
        if (!drawn) return false;
    }
    outline_ = outline_of(image);
    return true;
}

ServerPicture::~ServerPicture() {
    surface_.reset();  // before the pixmap it draws on
    if (gc_) XFreeGC(display_, gc_);
    // The X server keeps a pixmap that is a window's background until the window lets go.
    if (pixmap_ != None) XFreePixmap(display_, pixmap_);
}

ShapedWindowPainter::ShapedWindowPainter(GdkWindow* window)
    : display_(GDK_WINDOW_XDISPLAY(window)),
      window_(GDK_WINDOW_XID(window)),
      depth_(gdk_visual_get_depth(gdk_window_get_visual(window))) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // The input outline came with version 1.1 of the Shape extension.
    has_shapes_ = XShapeQueryExtension(display_, &event_base, &error_base) &&
                  XShapeQueryVersion(display_, &major, &minor) &&
                  (major > 1 || (major == 1 && minor >= 1));
    copy_ = copying_gc(display_, window_);
    countdown_copy_ = copying_gc(display_, window_);
    // The X server paints the window from its background: an expose needs nothing of us, and
    // a frame whose outline grows would otherwise wake the program for one.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window_, &attributes))
        XSelectInput(display_, window_, attributes.your_event_mask & ~ExposureMask);
}

ShapedWindowPainter::~ShapedWindowPainter() {
    for (Pixmap composed : composed_)
        if (composed != None) XFreePixmap(display_, composed);
    XFreeGC(display_, copy_);
    XFreeGC(display_, countdown_copy_);
}

Pixmap ShapedWindowPainter::compose(const ServerPicture& pet, const ServerPicture& countdown) {
    if (composed_[0] == None || composed_width_ != pet.width() ||
        composed_height_ != pet.height()) {
        GdkDisplay* gdk_display = gdk_x11_lookup_xdisplay(display_);
        gdk_x11_display_error_trap_push(gdk_display);
        for (Pixmap& composed : composed_) {
            if (composed == background_) background_ = None;  // never named again once freed
            if (composed != None) XFreePixmap(display_, composed);
            composed =
                XCreatePixmap(display_, window_, pet.width(), pet.height(), unsigned(depth_));
        }
        if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
            composed_[0] = composed_[1] = None;
            return None;
        }
        composed_width_ = pet.width();
        composed_height_ = pet.height();
    }
    Pixmap target = composed_[next_composed_];
    next_composed_ = 1 - next_composed_;
    XCopyArea(display_, pet.pixmap(), target, copy_, 0, 0, pet.width(), pet.height(), 0, 0);
    if (!clipped_ || !same_rectangles(clip_, countdown.outline())) {
        clipped_ = true;
        clip_ = countdown.outline();
        XSetClipRectangles(display_, countdown_copy_, 0, 0, clip_.data(), int(clip_.size()),
                           YXBanded);
    }
    XCopyArea(display_, countdown.pixmap(), target, countdown_copy_, 0, 0, countdown.width(),
              countdown.height(), 0, 0);
    return target;
}

void ShapedWindowPainter::show(const ServerPicture& pet, const ServerPicture* countdown, bool cut) {
    const Pixmap frame = countdown ? compose(pet, *countdown) : pet.pixmap();
    if (frame == None) return;
    background_ = frame;
    XSetWindowBackgroundPixmap(display_, window_, frame);
    // The outline after the background: whatever it uncovers is painted from the new frame.
    set_outline(pet, countdown, cut);
    XClearWindow(display_, window_);
}

void ShapedWindowPainter::set_outline(const ServerPicture& pet, const ServerPicture* countdown,
                                      bool cut) {
    static const std::vector<XRectangle> kNone;
    const std::vector<XRectangle>& band = countdown ? countdown->outline() : kNone;
    if (!has_shapes_) return;
    if (shaped_ && cut == cut_ && same_rectangles(pet_outline_, pet.outline()) &&
        same_rectangles(countdown_outline_, band))
        return;
    // Without a compositor the window is cut to the outline; with one it is drawn
    // transparent. Either way only the outline takes the pointer.
    for (int kind : {ShapeInput, ShapeBounding}) {
        if (kind == ShapeBounding && !cut) {
            if (cut_ || !shaped_) XShapeCombineMask(display_, window_, kind, 0, 0, None, ShapeSet);
            continue;
        }
        XShapeCombineRectangles(display_, window_, kind, 0, 0,
                                const_cast<XRectangle*>(pet.outline().data()),
                                int(pet.outline().size()), ShapeSet, YXBanded);
        if (!band.empty())
            XShapeCombineRectangles(display_, window_, kind, 0, 0,
                                    const_cast<XRectangle*>(band.data()), int(band.size()),
                                    ShapeUnion, YXBanded);
    }
    pet_outline_ = pet.outline();
    countdown_outline_ = band;
    cut_ = cut;
    shaped_ = true;
}

void ShapedWindowPainter::repaint() {
    if (background_ == None) return;
    XSetWindowBackgroundPixmap(display_, window_, background_);
    XClearWindow(display_, window_);
}

void ShapedWindowPainter::forget() {
    background_ = None;
    shaped_ = false;
    clipped_ = false;
}

void ShapedWindowPainter::flush() {
    XFlush(display_);
}

}  // namespace tandlet::platform::gtk
