#pragma once
// The bridge between one window's page and the back end: the window label injected before
// any page script, the link rule's page script, and the "tandlet" script message handler
// with reply that routes every page request through the command layer.
#include <webkit2/webkit2.h>

#include <string>

#include "common/json.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

// What a web view's message handler needs: the application and the calling window, which
// is fixed here and never taken from the page.
struct BridgeLink {
    App* app = nullptr;
    std::string label;
    WebKitWebView* view = nullptr;  // set once the view exists
};

// A user content manager for one window, with the scripts and the handler installed.
// The link must outlive the manager (it lives with the window).
WebKitUserContentManager* new_bridge_content_manager(BridgeLink* link);

// The script that hands an event to a page's subscriber registry.
std::string event_script(const std::string& name, const Json& payload);

// JSON text of a reply; invalid UTF-8 in texts is replaced rather than thrown on.
std::string json_text(const Json& value);

}  // namespace tandlet::platform::gtk
