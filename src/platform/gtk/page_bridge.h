#pragma once
// The bridge between one window's page and the back end: the window label injected before
// any page script, the link rule's page script, and the "tandlet" script message handler
// with reply that routes every page request through the command layer.
#include <webkit2/webkit2.h>

#include <memory>
#include <set>
#include <string>

#include "common/json.h"
#include "common/work_queue.h"
#include "platform/gtk/owed_replies.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

struct HeldReply;

// What a web view's message handler needs: the application and the calling window, which
// is fixed here and never taken from the page.
struct BridgeLink {
    App* app = nullptr;
    std::string label;
    WebKitWebView* view = nullptr;  // set once the view exists
    // The application's threads for requests that wait on the network.
    ThreadSet* blocking_threads = nullptr;
    // The events the page listens to, as its client said ("event:listen"); emptied when a
    // new document starts loading. Main thread.
    std::set<std::string> listening;
    // Replies the page still waits for, owned here alone: an answer still queued when the
    // window or the program ends holds a ticket only, so the reply's references go with the
    // link instead of staying with a closure that never runs. Main thread.
    OwedReplies<HeldReply> owed{};
};

// A user content manager for one window, with the scripts and the handler installed.
// The link must outlive the manager (it lives with the window).
WebKitUserContentManager* new_bridge_content_manager(BridgeLink* link);

// Forgets what the last document listened to whenever the view starts loading a new one.
void follow_page_loads(WebKitWebView* view, BridgeLink* link);

// The script that hands an event to a page's subscriber registry.
std::string event_script(const std::string& name, const Json& payload);

// JSON text of a reply; invalid UTF-8 in texts is replaced rather than thrown on.
std::string json_text(const Json& value);

}  // namespace tandlet::platform::gtk
