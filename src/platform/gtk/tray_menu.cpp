/*
 * Builds the same menu entries as a D-Bus menu tree or as GTK widgets. Both builders attach the
 * entry's id and a pointer to the shared handler to each item that can be activated. Either
 * toolkit's activation signal then leads to activate_id, which reads them back and runs the
 * handler under call_guarded.
 */
#include "platform/gtk/tray_menu.h"

#include <libdbusmenu-glib/menuitem.h>

#include "common/diagnostics.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kIdKey = "tandlet-menu-id";
constexpr const char* kHandlerKey = "tandlet-menu-handler";

void activate_id(GObject* item) {
    auto* handler = static_cast<const MenuHandler*>(g_object_get_data(item, kHandlerKey));
    auto* id = static_cast<const char*>(g_object_get_data(item, kIdKey));
    if (!handler || !*handler || !id) return;
    // The handler may replace the menu and so free this item together with its id string; the copy
    // stays valid for the whole call.
    std::string copy = id;
    call_guarded("tray menu handler failed", [&] { (*handler)(copy); });
}

void on_dbus_item_activated(DbusmenuMenuitem* item, guint, gpointer) {
    activate_id(G_OBJECT(item));
}

void on_gtk_item_activated(GtkMenuItem* item, gpointer) {
    activate_id(G_OBJECT(item));
}

// The item owns a copy of the id and frees it when it is destroyed, but only borrows the handler.
// The handler object must therefore outlive the item; assigning a new function to it takes effect
// without rebuilding the menu.
void tag(GObject* item, const MenuItem& entry, const MenuHandler* handler) {
    g_object_set_data_full(item, kIdKey, g_strdup(entry.id.c_str()), g_free);
    g_object_set_data(item, kHandlerKey, const_cast<MenuHandler*>(handler));
}

}  // namespace

// The callers are C signal callbacks, and an exception must not unwind through GLib's C frames.
// Anything thrown is reported and ends here.
void call_guarded(const char* what, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        report_failure(what, e.what());
    } catch (...) {
        report_failure(what, "unknown exception");
    }
}

DbusTrayMenu::DbusTrayMenu(const char* object_path) : server_(dbusmenu_server_new(object_path)) {
    Owned<DbusmenuMenuitem> root(dbusmenu_menuitem_new());
    dbusmenu_server_set_root(server_.get(), root.get());
}

void DbusTrayMenu::set_menu(const Menu& menu, const MenuHandler* handler) {
    Owned<DbusmenuMenuitem> root(dbusmenu_menuitem_new());
    for (const MenuItem& entry : menu) {
        Owned<DbusmenuMenuitem> owned_item(dbusmenu_menuitem_new());
        DbusmenuMenuitem* item = owned_item.get();
        // An entry without an id could not tell the handler what was chosen, so it too becomes a
        // separator and its label is not shown.
        if (entry.separator || entry.id.empty()) {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
        } else {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
            tag(G_OBJECT(item), entry, handler);
            g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                             G_CALLBACK(on_dbus_item_activated), nullptr);
        }
        dbusmenu_menuitem_child_append(root.get(), item);
    }
    // The new root is set only once it is filled, so the server goes from the old tree to a
    // complete one.
    dbusmenu_server_set_root(server_.get(), root.get());
}

GtkWidget* new_gtk_tray_menu(const Menu& menu, const MenuHandler* handler) {
    GtkWidget* gtk_menu = gtk_menu_new();
    for (const MenuItem& entry : menu) {
        GtkWidget* item;
        if (entry.separator || entry.id.empty()) {
            item = gtk_separator_menu_item_new();
        } else {
            item = gtk_menu_item_new_with_label(entry.label.c_str());
            tag(G_OBJECT(item), entry, handler);
            g_signal_connect(item, "activate", G_CALLBACK(on_gtk_item_activated), nullptr);
        }
        // GTK 3 widgets start hidden, so each item must be shown for the menu to display it.
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu), item);
    }
    return gtk_menu;
}

}  // namespace tandlet::platform::gtk
