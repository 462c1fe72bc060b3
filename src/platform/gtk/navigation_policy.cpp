/*
 * Settles the web view's policy decisions. A navigation goes ahead only when its address passes
 * the page address test; otherwise it is reported and ignored. A request for a new window is
 * ignored as such, and its address goes to the command layer as an opener request. The link
 * reaches the handler as a bare pointer, so it has to stay valid for as long as the view can emit
 * signals.
 */
#include "platform/gtk/navigation_policy.h"

#include <fmt/format.h>

#include "common/diagnostics.h"
#include "platform/gtk/page_assets.h"

namespace tandlet::platform::gtk {

namespace {

// Null when the decision carries no action or no request. The text belongs to the request, so it
// is good only while the decision lives.
const char* action_uri(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(decision);
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    return request ? webkit_uri_request_get_uri(request) : nullptr;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    auto* link = static_cast<BridgeLink*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            const char* uri = action_uri(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            // A missing address fails this test too and is refused.
            if (is_page_url(uri)) {
                webkit_policy_decision_use(decision);
            } else {
                report_failure("navigation refused", uri ? uri : "(no address)");
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            const char* uri = action_uri(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            // Settled before the address is looked at, so no path through this case opens a
            // window.
            webkit_policy_decision_ignore(decision);
            if (!uri) return TRUE;
            // The opener facility checks the scheme and refuses anything but the four.
            link->app->page_request(link->label, "opener:open_url", Json{{"url", uri}},
                                    [](Result<Json> opened) {
                                        // Captures nothing, so a late answer needs neither the
                                        // view nor the link.
                                        if (!opened)
                                            report_failure("opening a link failed", opened.error());
                                    });
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        default:
            return FALSE;  // WebKit's own handling of responses
    }
}

// No page ever gets a second web view of its own.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

}  // namespace

void install_navigation_policy(WebKitWebView* view, BridgeLink* link) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), link);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace tandlet::platform::gtk
