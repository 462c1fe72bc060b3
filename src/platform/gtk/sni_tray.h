#pragma once
// The tray icon: a StatusNotifierItem on the session bus, kept registered with the panel's
// org.kde.StatusNotifierWatcher (sni_registration.h), with its menu exported through dbusmenu.
// While no watcher is on the bus a GtkStatusIcon stands in (X11). Panels draw icons square:
// the icon is the pet, and the countdown goes where panels show text beside an icon (the
// item's label, title and tooltip); a panel that draws no label gets the minutes in the icon.
// Main thread only.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/owned.h"
#include "platform/gtk/sni_registration.h"
#include "platform/gtk/tray_icon_image.h"
#include "platform/gtk/tray_menu.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

// SNI pixmap bytes: ARGB32 in network byte order (A, R, G, B per pixel), straight alpha.
std::vector<uint8_t> sni_argb_pixmap(const RgbaImage& image);

class SniTray {
  public:
    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";

    SniTray() = default;
    ~SniTray();
    SniTray(const SniTray&) = delete;
    SniTray& operator=(const SniTray&) = delete;

    // Puts the item on the session bus, or the status icon up when there is no bus.
    void start();

    // The tray frame: the pet, with the countdown beside it while one is set.
    void set_image(const RgbaImage& image);
    // Said before an image: they take effect with it.
    void set_countdown(const std::optional<TrayCountdown>& countdown);
    void set_pet(const RgbaImage& pet) { pet_ = pet; }
    void set_title(const std::optional<std::string>& title);
    void set_tooltip(const std::string& tooltip);
    void set_menu(const Menu& menu);
    void set_handler(std::function<void(const TrayEvent&)> handler) {
        handler_ = std::move(handler);
    }
    void set_menu_handler(MenuHandler handler) { menu_handler_ = std::move(handler); }

    // True while a panel shows the icon: the item is registered with a watcher, or the status
    // icon sits in an XEmbed tray. The handler hears every change.
    bool icon_visible() const;
    void set_visibility_handler(std::function<void(bool visible)> handler) {
        visibility_handler_ = std::move(handler);
    }
    // A watcher is there but keeps no item (it refused it, or drops it again and again).
    void set_refused_handler(std::function<void()> handler) {
        refused_handler_ = std::move(handler);
    }

    // For the desktop tests.
    const std::string& bus_name() const { return bus_name_; }
    bool registered() const { return registration_ && registration_->registered(); }
    int registrations() const { return registration_ ? registration_->registrations() : 0; }
    // Whether the panel draws the label, so that the icon leaves the minutes out.
    bool labels_drawn() const { return labels_drawn_; }
    int largest_icon() const { return largest_icon_; }
    bool status_icon_shown() const;
    // The text beside the icon: the countdown while one is shown, else the title.
    std::string label() const;

  private:
    static void on_method(GDBusConnection*, const char*, const char*, const char*,
                          const char* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer data);
    static GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                     const char* property, GError**, gpointer data);

    static void on_status_icon_activate(GtkStatusIcon* icon, gpointer data);
    static void on_status_icon_menu(GtkStatusIcon* icon, guint button, guint time, gpointer data);
    static void on_status_icon_embedded(GObject* icon, GParamSpec*, gpointer data);
    static void on_tray_plug_destroyed(GtkWidget* plug, gpointer data);

    void emit(const char* signal, GVariant* parameters);
    void registration_changed(bool registered);
    void registration_refused();
    void watcher_process_known(const std::string& process);
    TrayIconArt icon_art(bool minutes) const;
    GVariant* pixmaps_variant() const;
    std::string accessible_description() const;
    void report_visibility();
    void update_icon();
    void announce_texts();
    std::string status_icon_tooltip() const;
    // Builds popup_menu_ afresh from the current menu.
    void popup_gtk_menu();
    void click_at(int32_t x, int32_t y);
    void show_status_icon(bool shown);
    void update_status_icon();
    void update_status_icon_tooltip();
    bool status_icon_in_tray() const;
    void keep_tray_plug();
    void renew_status_icon();
    std::string shown_title() const;

    Owned<GDBusConnection> bus_;
    Owned<GDBusNodeInfo, g_dbus_node_info_unref> node_;
    unsigned object_id_ = 0;
    std::unique_ptr<DbusTrayMenu> dbus_menu_;
    std::unique_ptr<SniRegistration> registration_;
    std::string bus_name_;
    bool labels_drawn_ = false;
    // The largest picture to offer (0: every size), for a panel that scales the largest.
    int largest_icon_ = 0;
    OwnedCancellable host_size_read_;

    RgbaImage frame_;
    RgbaImage pet_;  // the whole pet, when the frame's owner gives it
    std::optional<TrayCountdown> countdown_;
    // The icon at each offered size, as (size, ARGB pixmap), ascending.
    std::vector<std::pair<int, std::vector<uint8_t>>> pixmaps_;
    std::optional<std::string> title_;
    std::string tooltip_ = "Tandlet";
    Menu menu_;
    std::function<void(const TrayEvent&)> handler_;
    MenuHandler menu_handler_;
    std::function<void(bool)> visibility_handler_;
    std::function<void()> refused_handler_;
    bool reported_visible_ = false;

    GtkStatusIcon* status_icon_ = nullptr;
    // The status icon's window in the tray, held while it is there (see keep_tray_plug).
    GtkWidget* tray_plug_ = nullptr;
    unsigned renew_idle_ = 0;
    std::vector<std::pair<GtkStatusIcon*, GtkWidget*>> retired_status_icons_;
    GtkWidget* popup_menu_ = nullptr;
};

}  // namespace tandlet::platform::gtk
