#include "platform/gtk/page_bridge.h"

#include <jsc/jsc.h>

#include <memory>
#include <optional>

#include <fmt/format.h>

#include "common/json_reader.h"
#include "platform/gtk/owned.h"
#include "platform/gtk/page_assets.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kHandlerName = "tandlet";

// The URL opener's page script: a primary-button click on a link, without Command (Meta) or
// Option (Alt), not handled by the page, that targets a new window or is made with Ctrl or
// Shift, goes to the system's handler for web, mail and telephone addresses. It listens on
// the window in the bubbling phase so that the page's own handlers come first.
constexpr const char* kLinkScript = R"JS((function () {
  var open = /^(https?:|mailto:|tel:)/i;
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var node = event.target;
    while (node && !(node.tagName && node.tagName.toLowerCase() === "a" && node.href)) {
      node = node.parentNode;
    }
    if (!node) return;
    var newWindow = (node.target || "").toLowerCase() === "_blank";
    if (!(newWindow || event.ctrlKey || event.shiftKey)) return;
    if (!open.test(node.href)) return;
    event.preventDefault();
    window.webkit.messageHandlers.tandlet
      .postMessage({ cmd: "opener:open_url", args: { url: node.href } })
      .catch(function (error) { console.error(error); });
  });
})();)JS";

void add_script(WebKitUserContentManager* manager, const std::string& source) {
    Owned<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

struct PageRequest {
    std::string cmd;
    Json args;
};

Result<PageRequest> read_request(JSCValue* message) {
    // JSON.stringify escapes every control character, so the text ends at its only NUL.
    g_autofree char* text = jsc_value_to_json(message, 0);
    if (!text) return fail(ErrorKind::InvalidArgument, "The request is not a JSON value");
    auto read = read_json(text);
    if (!read)
        return fail(ErrorKind::InvalidArgument,
                    "The request is not readable JSON: " + read.error());
    const Json& parsed = *read;
    if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string())
        return fail(ErrorKind::InvalidArgument, "The request has no command name");
    PageRequest request{parsed["cmd"].get<std::string>(), Json::object()};
    if (parsed.contains("args") && !parsed["args"].is_null()) request.args = parsed["args"];
    return request;
}

// The kind's name as the pages spell it.
const char* kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Failed:
            return "failed";
        case ErrorKind::InvalidArgument:
            return "invalidArgument";
        case ErrorKind::NotFound:
            return "notFound";
        case ErrorKind::Unavailable:
            return "unavailable";
        case ErrorKind::Refused:
            return "refused";
        case ErrorKind::Io:
            return "io";
        case ErrorKind::Corrupt:
            return "corrupt";
        case ErrorKind::Network:
            return "network";
        case ErrorKind::Signature:
            return "signature";
    }
    return "failed";
}

// A failure rejects the page's promise with the JSON text {kind, message}: the page's client
// turns it back into an error whose message is the text unchanged.
void send_failure(WebKitScriptMessageReply* reply, ErrorKind kind, const std::string& text) {
    const std::string failure = json_text(Json{{"kind", kind_name(kind)}, {"message", text}});
    webkit_script_message_reply_return_error_message(reply, failure.c_str());
}

void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const Result<Json>& result) {
    if (!result) {
        send_failure(reply, result.kind(), result.error());
        return;
    }
    std::string text = json_text(*result);
    Owned<JSCValue> value(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

// A page's reply kept until its answer comes.
struct HeldReply {
    Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
    Owned<JSCContext> context;
};

namespace {

// The reply, kept with the link until it is answered; the caller holds a ticket.
OwedReplies<HeldReply>::Ticket owe(BridgeLink& link, WebKitScriptMessageReply* reply,
                                   JSCContext* context) {
    return link.owed.owe(
        HeldReply{Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>(
                      webkit_script_message_reply_ref(reply)),
                  Owned<JSCContext>(JSC_CONTEXT(g_object_ref(context)))});
}

// Main thread. A reply the link no longer holds went with its window: nobody waits for it.
void pay(BridgeLink* link, const OwedReplies<HeldReply>::Ticket& owed, const Result<Json>& result) {
    OwedReplies<HeldReply>::pay(&link->owed, owed, [&](HeldReply& held) {
        send_reply(held.reply.get(), held.context.get(), result);
    });
}

// Answers now, or later from the main thread when the request waits (the history's reads).
void answer(BridgeLink& link, const PageRequest& request, WebKitScriptMessageReply* reply,
            JSCContext* context) {
    auto owed = owe(link, reply, context);
    link.app->page_request(link.label, request.cmd, request.args,
                           [link = &link, owed](Result<Json> result) { pay(link, owed, result); });
}

// Update checks and downloads wait on the network: they run on a thread of their own so the
// windows stay responsive and progress events reach the page while the download runs. The
// reply goes back from the main thread once the work is done.
bool waits_on_network(const std::string& cmd) {
    return cmd == "updater:check" || cmd == "updater:download_and_install";
}

void handle_off_main_thread(BridgeLink& link, PageRequest request, WebKitScriptMessageReply* reply,
                            JSCContext* context) {
    // The closures hold a ticket only: one still queued at exit keeps no reference.
    auto owed = owe(link, reply, context);
    App& app = *link.app;
    link.blocking_threads->start([&app, link = &link, label = link.label,
                                  request = std::move(request), owed] {
        app.page_request(label, request.cmd, request.args, [&app, link, owed](Result<Json> result) {
            app.run_on_main([link, owed, result = std::move(result)] { pay(link, owed, result); });
        });
    });
}

// "event:listen" and "event:unlisten" with {event}: which events this page is sent. The
// command layer checks them like any facility; only what it accepts is recorded here.
std::optional<Result<Json>> handle_listening(BridgeLink& link, const PageRequest& request) {
    const bool listen = request.cmd == "event:listen";
    if (!listen && request.cmd != "event:unlisten") return std::nullopt;
    // Facilities answer at once, on this thread; a reply that came later would find the
    // request already refused.
    auto answer = std::make_shared<std::optional<Result<Json>>>();
    link.app->page_request(link.label, request.cmd, request.args,
                           [answer](Result<Json> result) { *answer = std::move(result); });
    if (!*answer) return fail(ErrorKind::Unavailable, request.cmd + " gave no answer");
    Result<Json> checked = std::move(**answer);
    if (!checked) return checked;
    const std::string event = request.args.at("event").get<std::string>();
    if (listen)
        link.listening.insert(event);
    else
        link.listening.erase(event);
    return checked;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_STARTED) static_cast<BridgeLink*>(data)->listening.clear();
}

gboolean on_request(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto* link = static_cast<BridgeLink*>(data);
    // Only the application's own pages may call in; anything else that got loaded is refused.
    const char* uri = link->view ? webkit_web_view_get_uri(link->view) : nullptr;
    if (!is_page_url(uri)) {
        send_failure(reply, ErrorKind::Refused,
                     "Refused: requests are accepted only from the application's own pages");
        return TRUE;
    }
    try {
        auto request = read_request(message);
        if (!request) {
            send_failure(reply, request.kind(), request.error());
            return TRUE;
        }
        JSCContext* context = jsc_value_get_context(message);
        if (auto answered = handle_listening(*link, *request)) {
            send_reply(reply, context, *answered);
            return TRUE;
        }
        if (waits_on_network(request->cmd)) {
            handle_off_main_thread(*link, std::move(*request), reply, context);
            return TRUE;
        }
        answer(*link, *request, reply, context);
    } catch (const std::exception& e) {
        // Nothing may escape into the main loop; the page learns what went wrong.
        send_failure(reply, ErrorKind::Failed, e.what());
    }
    return TRUE;
}

}  // namespace

WebKitUserContentManager* new_bridge_content_manager(BridgeLink* link) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    add_script(manager,
               fmt::format("window.__TANDLET_WINDOW_LABEL__ = {};", json_text(Json(link->label))));
    add_script(manager, kLinkScript);
    g_signal_connect(manager, "script-message-with-reply-received::tandlet", G_CALLBACK(on_request),
                     link);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           nullptr);
    return manager;
}

void follow_page_loads(WebKitWebView* view, BridgeLink* link) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), link);
}

std::string event_script(const std::string& name, const Json& payload) {
    return fmt::format(
        "if (typeof window.__tandletDispatch === \"function\") window.__tandletDispatch({}, {});",
        json_text(Json(name)), json_text(payload));
}

std::string json_text(const Json& value) {
    // ASCII escapes keep the text valid inside a script whatever characters it holds.
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

}  // namespace tandlet::platform::gtk
