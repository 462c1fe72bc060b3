#pragma once
// The system accent colour: the XDG desktop portal's "org.freedesktop.appearance"
// "accent-color" setting, else the GTK theme's selected background colour. The portal's value
// is read when the portal appears and then followed through its SettingChanged signal; only
// while no portal answers is the colour looked at again, once a minute.
#include <gio/gio.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gtk/owned.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

class AccentSource {
  public:
    AccentSource() = default;
    ~AccentSource();
    AccentSource(const AccentSource&) = delete;
    AccentSource& operator=(const AccentSource&) = delete;

    // Main thread: reads the theme's selected background colour, the fallback.
    void read_theme_colour();
    // Main thread: starts following the portal on the session bus (none: the theme's colour,
    // looked at once a minute). `changed` runs on the main thread whenever the colour may
    // have changed.
    void start(GDBusConnection* bus, std::function<void()> changed);
    // Any thread: the portal's colour, else the theme's. Never waits on the bus.
    std::optional<AccentColor> current();

  private:
    static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GVariant* parameters, gpointer data);
    static void on_portal_appeared(GDBusConnection*, const char*, const char*, gpointer data);
    static void on_portal_vanished(GDBusConnection*, const char*, gpointer data);
    static void on_read(GObject* source, GAsyncResult* result, gpointer data);
    static gboolean on_poll(gpointer data);

    void read_portal();
    // A portal answer, or nothing when it gave none: the poll runs exactly while it gives none.
    void take_portal_colour(std::optional<AccentColor> colour, bool answered);
    void set_polling(bool on);

    std::mutex mutex_;
    std::optional<AccentColor> theme_;
    std::optional<AccentColor> portal_;
    Owned<GDBusConnection> bus_;
    Owned<GCancellable> cancellable_;
    unsigned subscription_ = 0;
    unsigned name_watch_ = 0;
    unsigned poll_ = 0;
    // The unique bus name that owns the portal's name now (main thread), empty while none.
    std::string portal_owner_;
    std::function<void()> changed_;
};

}  // namespace tandlet::platform::gtk
