#pragma once
// Escape hides a window, as it closes a popup on every desktop. The key is taken on the
// window itself, before its web view sees it: pages may not hide their own windows.
#include <gtk/gtk.h>

namespace tandlet::platform::gtk {

void hide_on_escape(GtkWidget* window);

}  // namespace tandlet::platform::gtk
