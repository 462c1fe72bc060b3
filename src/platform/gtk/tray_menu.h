#pragma once
// The tray icon's menu in its two forms: exported over D-Bus with libdbusmenu (for
// StatusNotifierItem panels) and as a GtkMenu (the status icon fallback and panels that ask
// the item to show its own menu). Main thread only.
#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/owned.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

using MenuHandler = std::function<void(const std::string& id)>;

class DbusTrayMenu {
  public:
    // Exports an empty menu at `object_path` on the session bus.
    explicit DbusTrayMenu(const char* object_path);
    DbusTrayMenu(const DbusTrayMenu&) = delete;
    DbusTrayMenu& operator=(const DbusTrayMenu&) = delete;

    // Replaces the exported items; an activated item calls `handler` (read at activation)
    // with its id.
    void set_menu(const Menu& menu, const MenuHandler* handler);

  private:
    Owned<DbusmenuServer> server_;
};

// A GtkMenu for `menu` (floating reference); activating an item calls `*handler` with its id.
GtkWidget* new_gtk_tray_menu(const Menu& menu, const MenuHandler* handler);

// Calls a handler of the main loop, keeping exceptions from reaching the loop.
void call_guarded(const char* what, const std::function<void()>& work);

}  // namespace tandlet::platform::gtk
