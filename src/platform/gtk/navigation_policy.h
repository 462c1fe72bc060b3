#pragma once
// Web views stay on the application's own pages: any navigation elsewhere is refused, and a
// request for a new window goes to the system's URL handler when its address is a web,
// mail or telephone link (through the same opener facility the pages use).
#include <webkit2/webkit2.h>

#include "platform/gtk/page_bridge.h"

namespace tandlet::platform::gtk {

// Connects the policy to a web view; the link gives the application and the window label.
void install_navigation_policy(WebKitWebView* view, BridgeLink* link);

}  // namespace tandlet::platform::gtk
