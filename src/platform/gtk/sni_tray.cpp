#include "platform/gtk/sni_tray.h"

#include <algorithm>

#include "common/diagnostics.h"
#include "common/identity.h"
#include "platform/gtk/display_route.h"
#include "platform/gtk/gtk_monitors.h"
#include "platform/gtk/tray_host.h"
#include "platform/gtk/tray_icon_image.h"
#include "platform/gtk/xfce_tray_size.h"

// Xlib defines Status as a macro; the program's own Status is meant below.
#include <gdk/gdkx.h>
#undef Status

// GtkStatusIcon is deprecated, and still the one way to an XEmbed tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// The widest countdown, so that panels keep the label's width while it counts.
constexpr const char* kCountdownGuide = "88:88";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <property name="IconAccessibleDesc" type="s" access="read"/>
    <property name="AttentionAccessibleDesc" type="s" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

// The display's scale, so that a panel drawing at twice the size finds its picture.
int display_scale() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

GVariant* empty_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

std::vector<uint8_t> sni_argb_pixmap(const RgbaImage& image) {
    const size_t pixels = size_t(image.width) * image.height;
    if (pixels == 0 || image.rgba.size() != pixels * 4) return {};
    std::vector<uint8_t> out(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        out[i * 4 + 0] = p[3];
        out[i * 4 + 1] = p[0];
        out[i * 4 + 2] = p[1];
        out[i * 4 + 3] = p[2];
    }
    return out;
}

SniTray::~SniTray() {
    host_size_read_.reset();
    registration_.reset();
    if (object_id_) g_dbus_connection_unregister_object(bus_.get(), object_id_);
    if (status_icon_) {
        g_signal_handlers_disconnect_by_data(status_icon_, this);
        g_object_unref(status_icon_);
    }
    if (renew_idle_) g_source_remove(renew_idle_);
    if (tray_plug_) {
        g_signal_handlers_disconnect_by_data(tray_plug_, this);
        g_object_unref(tray_plug_);
    }
    if (popup_menu_) gtk_widget_destroy(popup_menu_);
}

void SniTray::start() {
    if (bus_ || status_icon_) return;
    g_autoptr(GError) error = nullptr;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus_) {
        report_failure("tray icon: no session bus", error->message);
        show_status_icon(true);
        return;
    }
    node_.reset(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    static const GDBusInterfaceVTable vtable = {on_method, on_get_property, nullptr, {}};
    object_id_ = g_dbus_connection_register_object(bus_.get(), kItemPath, node_->interfaces[0],
                                                   &vtable, this, nullptr, &error);
    if (!object_id_) {
        report_failure("tray icon: could not export the item", error->message);
        show_status_icon(true);
        return;
    }
    dbus_menu_ = std::make_unique<DbusTrayMenu>(kMenuPath);
    dbus_menu_->set_menu(menu_, &menu_handler_);
    // The item goes by this connection's unique name: registered by its object path, the
    // watcher takes the name from the call itself, and no second name has to be owned first
    // (hosts that look an item up by a name it owns at that moment may lose it in between).
    bus_name_ = g_dbus_connection_get_unique_name(bus_.get());
    // No watcher yet: the status icon stands in until one takes the item.
    show_status_icon(true);
    registration_ = std::make_unique<SniRegistration>(
        bus_.get(), kItemPath,
        SniRegistration::Handlers{
            [this](bool registered) { registration_changed(registered); },
            [this] { registration_refused(); },
            [this](const std::string& process) { watcher_process_known(process); }});
}

void SniTray::watcher_process_known(const std::string& process) {
    labels_drawn_ = host_draws_labels(process);
    host_size_read_.reset();
    largest_icon_ = 0;
    if (host_scales_largest_icon(process)) {
        // Until the panel's settings answer, its default size.
        largest_icon_ = kXfceTrayIconSizeDefault;
        host_size_read_.reset(g_cancellable_new());
        read_xfce_tray_icon_size(bus_.get(), host_size_read_.get(), [this](int size) {
            call_guarded("tray host handler failed", [&] {
                largest_icon_ = size;
                update_icon();
            });
        });
    }
    update_icon();
}

void SniTray::registration_changed(bool registered) {
    if (registered) {
        show_status_icon(false);
    } else {
        labels_drawn_ = false;
        largest_icon_ = 0;
        host_size_read_.reset();
        show_status_icon(true);
    }
    report_visibility();
}

void SniTray::registration_refused() {
    show_status_icon(true);
    report_visibility();
    if (!refused_handler_ || icon_visible()) return;
    auto handler = refused_handler_;
    call_guarded("tray refusal handler failed", handler);
}

bool SniTray::icon_visible() const {
    return registered() || (status_icon_ && gtk_status_icon_get_visible(status_icon_) &&
                            gtk_status_icon_is_embedded(status_icon_));
}

void SniTray::report_visibility() {
    const bool visible = icon_visible();
    if (visible == reported_visible_) return;
    reported_visible_ = visible;
    if (!visibility_handler_) return;
    auto handler = visibility_handler_;
    call_guarded("tray visibility handler failed", [&] { handler(visible); });
}

void SniTray::on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    const std::string name = method;
    if (name == "Activate" || name == "ContextMenu" || name == "SecondaryActivate") {
        gint32 x = 0, y = 0;
        g_variant_get(parameters, "(ii)", &x, &y);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (name == "Activate") {
            self->click_at(x, y);
        } else if (name == "ContextMenu") {
            // Panels that do not read the exported menu ask the item to show it. There is no
            // GDK event to anchor to, so the menu opens at the pointer the older way.
            self->popup_gtk_menu();
            gtk_menu_popup(GTK_MENU(self->popup_menu_), nullptr, nullptr, nullptr, nullptr, 0,
                           gtk_get_current_event_time());
        }
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);  // Scroll: nothing to do
}

GVariant* SniTray::on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                   const char* property, GError** error, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    const std::string name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(identity::kTrayId);
    if (name == "Title") return g_variant_new_string(self->shown_title().c_str());
    if (name == "XAyatanaLabel") return g_variant_new_string(self->label().c_str());
    if (name == "XAyatanaLabelGuide")
        return g_variant_new_string(self->countdown_ ? kCountdownGuide : "");
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return self->pixmaps_variant();
    if (name == "IconAccessibleDesc" || name == "AttentionAccessibleDesc")
        return g_variant_new_string(self->accessible_description().c_str());
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
    if (name == "IconName" || name == "IconThemePath" || name == "OverlayIconName" ||
        name == "AttentionIconName" || name == "AttentionMovieName")
        return g_variant_new_string("");
    if (name == "ToolTip")
        return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), self->tooltip_.c_str(),
                             self->countdown_ ? self->countdown_->text.c_str() : "");
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    if (name == "XAyatanaOrderingIndex") return g_variant_new_uint32(0);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

std::string SniTray::label() const {
    return countdown_ ? countdown_->text : title_.value_or("");
}

std::string SniTray::shown_title() const {
    std::string text = label();
    return text.empty() ? identity::kName : text;
}

void SniTray::emit(const char* signal, GVariant* parameters) {
    // Only a panel that took the item in listens; one that comes later reads every property.
    if (!bus_ || !object_id_ || !registered()) {
        // Floating parameters are still ours: sunk into an owner that lets them go.
        g_autoptr(GVariant) unsent = parameters ? g_variant_ref_sink(parameters) : nullptr;
        return;
    }
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kItemInterface, signal,
                                  parameters, nullptr);
}

void SniTray::click_at(int32_t x, int32_t y) {
    // Panels that send no click position say (0, 0): the pointer is where the click was.
    if (x == 0 && y == 0) {
        PhysicalPosition pointer = gdk_pointer_position();
        x = pointer.x;
        y = pointer.y;
    }
    TrayEvent event;
    event.button = MouseButton::Left;
    event.state = ButtonState::Up;
    event.kind = TrayEventKind::Click;
    event.position = {double(x), double(y)};
    event.rect = {double(x), double(y), 0, 0};
    if (!handler_) return;
    auto handler = handler_;
    call_guarded("tray click handler failed", [&] { handler(event); });
}

void SniTray::set_image(const RgbaImage& image) {
    frame_ = image;
    update_icon();
}

TrayIconArt SniTray::icon_art(bool minutes) const {
    TrayIconArt art;
    const uint32_t pet_width = countdown_ ? countdown_->pet_width : 0;
    art.pet = pet_.rgba.empty() ? square_pet_icon(frame_, pet_width) : pet_;
    if (minutes && countdown_) {
        art.minutes = countdown_minutes(countdown_->text);
        art.colour = countdown_colour(frame_, pet_width);
    }
    return art;
}

void SniTray::update_icon() {
    const TrayIconArt art = icon_art(!labels_drawn_);
    std::vector<std::pair<int, std::vector<uint8_t>>> pixmaps;
    for (int size : tray_icon_sizes(display_scale(), largest_icon_)) {
        std::vector<uint8_t> argb = sni_argb_pixmap(tray_icon_at(art, size));
        if (!argb.empty()) pixmaps.emplace_back(size, std::move(argb));
    }
    // Frames come twice a second; most are unchanged, and panels redraw on every NewIcon.
    if (pixmaps == pixmaps_) return;
    pixmaps_ = std::move(pixmaps);
    emit("NewIcon", nullptr);
    update_status_icon();
}

GVariant* SniTray::pixmaps_variant() const {
    GVariantBuilder icons;
    g_variant_builder_init(&icons, G_VARIANT_TYPE("a(iiay)"));
    for (const auto& [size, argb] : pixmaps_) {
        GVariant* bytes =
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&icons, "(ii@ay)", gint32(size), gint32(size), bytes);
    }
    return g_variant_builder_end(&icons);
}

// What a screen reader says of the icon: the tooltip's words.
std::string SniTray::accessible_description() const {
    return status_icon_tooltip();
}

void SniTray::set_countdown(const std::optional<TrayCountdown>& countdown) {
    const bool same = countdown.has_value() == countdown_.has_value() &&
                      (!countdown || (countdown->text == countdown_->text &&
                                      countdown->pet_width == countdown_->pet_width));
    if (same) return;
    countdown_ = countdown;
    announce_texts();
}

void SniTray::set_title(const std::optional<std::string>& title) {
    if (title == title_) return;
    title_ = title;
    announce_texts();
}

void SniTray::announce_texts() {
    emit("NewTitle", nullptr);
    emit("XAyatanaNewLabel",
         g_variant_new("(ss)", label().c_str(), countdown_ ? kCountdownGuide : ""));
    emit("NewToolTip", nullptr);
    update_status_icon_tooltip();
}

void SniTray::set_tooltip(const std::string& tooltip) {
    if (tooltip == tooltip_) return;
    tooltip_ = tooltip;
    emit("NewToolTip", nullptr);
    update_status_icon_tooltip();
}

// An XEmbed tray shows no text beside the icon: the countdown joins the tooltip.
std::string SniTray::status_icon_tooltip() const {
    return countdown_ ? tooltip_ + " " + countdown_->text : tooltip_;
}

void SniTray::set_menu(const Menu& menu) {
    menu_ = menu;
    if (dbus_menu_) dbus_menu_->set_menu(menu_, &menu_handler_);
}

bool SniTray::status_icon_shown() const {
    return status_icon_ && gtk_status_icon_get_visible(status_icon_);
}

void SniTray::on_status_icon_activate(GtkStatusIcon* icon, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    PhysicalPosition pointer = gdk_pointer_position();
    TrayEvent event;
    event.position = {double(pointer.x), double(pointer.y)};
    event.rect = {double(pointer.x), double(pointer.y), 0, 0};
    GdkScreen* screen = nullptr;
    GdkRectangle area{};
    if (gtk_status_icon_get_geometry(icon, &screen, &area, nullptr) && screen) {
        const int scale = gdk_window_get_scale_factor(gdk_screen_get_root_window(screen));
        event.rect = {double(area.x * scale), double(area.y * scale), double(area.width * scale),
                      double(area.height * scale)};
    }
    if (!self->handler_) return;
    auto handler = self->handler_;
    call_guarded("tray click handler failed", [&] { handler(event); });
}

void SniTray::on_status_icon_menu(GtkStatusIcon* icon, guint button, guint time, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    self->popup_gtk_menu();
    gtk_menu_popup(GTK_MENU(self->popup_menu_), nullptr, nullptr, gtk_status_icon_position_menu,
                   icon, button, time);
}

void SniTray::popup_gtk_menu() {
    if (popup_menu_) gtk_widget_destroy(popup_menu_);
    popup_menu_ = new_gtk_tray_menu(menu_, &menu_handler_);
    g_object_ref_sink(popup_menu_);
}

void SniTray::show_status_icon(bool shown) {
    if (!shown) {
        if (status_icon_) gtk_status_icon_set_visible(status_icon_, FALSE);
        return;
    }
    // XEmbed trays exist only on X11; elsewhere a status icon has nowhere to go.
    if (!status_icon_ && !display_places_windows()) return;
    if (!status_icon_) {
        status_icon_ = gtk_status_icon_new();
        gtk_status_icon_set_title(status_icon_, identity::kName);
        g_signal_connect(status_icon_, "activate", G_CALLBACK(on_status_icon_activate), this);
        g_signal_connect(status_icon_, "popup-menu", G_CALLBACK(on_status_icon_menu), this);
        // An XEmbed tray, now or later, takes the icon in by itself; the picture and tooltip
        // are given to it then.
        g_signal_connect(status_icon_, "notify::embedded", G_CALLBACK(on_status_icon_embedded),
                         this);
    }
    gtk_status_icon_set_visible(status_icon_, TRUE);
}

void SniTray::on_status_icon_embedded(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    if (self->status_icon_in_tray()) self->keep_tray_plug();
    // The icon and tooltip wait for a tray to show them in: bring them up to date on arrival.
    self->update_status_icon();
    self->update_status_icon_tooltip();
    self->report_visibility();
}

// A tray that is killed outright destroys the window it embedded, and GtkStatusIcon goes on
// using its destroyed widget (which a tray that quits in order hands back instead). Held here,
// that widget stays a valid object until the status icon is made anew for the next tray.
void SniTray::keep_tray_plug() {
    if (tray_plug_) return;
    GdkWindow* window = gdk_x11_window_lookup_for_display(
        gdk_display_get_default(), gtk_status_icon_get_x11_window_id(status_icon_));
    gpointer widget = nullptr;
    if (window) gdk_window_get_user_data(window, &widget);
    if (!GTK_IS_WIDGET(widget)) return;
    tray_plug_ = GTK_WIDGET(g_object_ref(widget));
    g_signal_connect(tray_plug_, "destroy", G_CALLBACK(on_tray_plug_destroyed), this);
}

void SniTray::on_tray_plug_destroyed(GtkWidget*, gpointer data) {
    // GTK is still inside the destruction: the icon is renewed once it has finished.
    auto* self = static_cast<SniTray*>(data);
    if (self->renew_idle_) return;
    self->renew_idle_ = g_idle_add(
        [](gpointer tray) -> gboolean {
            auto* owner = static_cast<SniTray*>(tray);
            owner->renew_idle_ = 0;
            owner->renew_status_icon();
            return G_SOURCE_REMOVE;
        },
        self);
}

void SniTray::renew_status_icon() {
    if (!status_icon_ || !tray_plug_) return;
    const bool shown = gtk_status_icon_get_visible(status_icon_);
    g_signal_handlers_disconnect_by_data(status_icon_, this);
    g_signal_handlers_disconnect_by_data(tray_plug_, this);
    // GTK has by now let go of the widget once more than it took it (ours is the last
    // reference) and would let go again when the status icon is finalised: freeing either
    // would free the widget twice. The broken pair is kept, unused, for the rest of the run;
    // a tray is seldom killed more than once.
    retired_status_icons_.emplace_back(std::exchange(status_icon_, nullptr),
                                       std::exchange(tray_plug_, nullptr));
    report_visibility();
    // The new icon docks by itself in the next tray that starts.
    if (shown) show_status_icon(true);
}

bool SniTray::status_icon_in_tray() const {
    return status_icon_ && gtk_status_icon_is_embedded(status_icon_);
}

void SniTray::update_status_icon_tooltip() {
    // Each change costs the X server a grab and a round trip: only a tray that shows it
    // gets one.
    if (!status_icon_in_tray()) return;
    gtk_status_icon_set_tooltip_text(status_icon_, status_icon_tooltip().c_str());
}

void SniTray::update_status_icon() {
    // As the tooltip: a new picture goes only to an icon that sits in a tray. An XEmbed tray
    // draws no text beside it: the minutes go into the picture.
    if (!status_icon_in_tray()) return;
    const int size = std::max(16, gtk_status_icon_get_size(status_icon_));
    RgbaImage image = tray_icon_at(icon_art(true), size);
    if (image.rgba.empty()) return;
    g_autoptr(GBytes) bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    g_autoptr(GdkPixbuf) pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(image.width),
                                  int(image.height), int(image.width * 4));
    gtk_status_icon_set_from_pixbuf(status_icon_, pixbuf);
}

}  // namespace tandlet::platform::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
