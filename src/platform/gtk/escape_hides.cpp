/*
 * A handler connected to key-press-event runs before GTK's default one, so TRUE keeps Escape from
 * the focused widget and FALSE lets other keys through.
 */
#include "platform/gtk/escape_hides.h"

namespace tandlet::platform::gtk {

namespace {

gboolean on_key_press(GtkWidget* window, GdkEventKey* event, gpointer) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    gtk_widget_hide(window);
    return TRUE;
}

}  // namespace

void hide_on_escape(GtkWidget* window) {
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}

}  // namespace tandlet::platform::gtk
