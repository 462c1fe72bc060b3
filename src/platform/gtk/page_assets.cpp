/*
 * Answers requests on the page scheme from the program's embedded resources. Each request's
 * address is turned into a resource path, looked up, and sent back with a MIME type and the
 * security policy; an address that maps to nothing, or to no resource, gets a 404. The address
 * helpers rest on the same scheme and origin constants, so the addresses built, tested and served
 * agree. The scheme has to be registered on a context before its views load a page.
 */
#include "platform/gtk/page_assets.h"

#include <gio/gio.h>

#include <array>
#include <string_view>
#include <utility>

#include "platform/gtk/owned.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kResourceRoot = "/app/tandlet/pages";

void answer_not_found(WebKitURISchemeRequest* request) {
    static constexpr char kBody[] = "Not found";
    // The stream reads kBody in place, which is why the array is static. The length leaves out the
    // closing NUL: 9 bytes of the array's 10.
    g_autoptr(GInputStream) body =
        g_memory_input_stream_new_from_data(kBody, sizeof kBody - 1, nullptr);
    Owned<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(body, sizeof kBody - 1));
    webkit_uri_scheme_response_set_status(response.get(), 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response.get(), "text/plain; charset=utf-8");
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    auto path = resource_path_for(webkit_uri_scheme_request_get_uri(request));
    g_autoptr(GBytes) bytes =
        path ? g_resources_lookup_data(path->c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
             : nullptr;
    // Covers both a refused address and a path with no resource. Past this point `path` is known
    // to hold a value.
    if (!bytes) {
        answer_not_found(request);
        return;
    }
    gsize size = g_bytes_get_size(bytes);
    // The stream keeps its own reference to the bytes, so it can be read after this function
    // returns.
    g_autoptr(GInputStream) body = g_memory_input_stream_new_from_bytes(bytes);
    Owned<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(body, gint64(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    std::string type = mime_type_for(*path);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The type also as a header, so that the page's own requests (fetch) see it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", kPagePolicy);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// The origin ends in a slash, so `page` comes without a leading one.
std::string page_url(const std::string& page) {
    return std::string(kPageOrigin) + page;
}

// The origin's closing slash is part of the prefix, so a host that merely begins with the same
// letters does not match. Null gives false, which callers without an address rely on.
bool is_page_url(const char* uri) {
    return uri && g_str_has_prefix(uri, kPageOrigin);
}

// Only the path counts for the lookup; a query or fragment is dropped, so
// "index.html?window=settings" under the page origin gives "/app/tandlet/pages/index.html".
std::optional<std::string> resource_path_for(const std::string& uri) {
    g_autoptr(GUri) parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return std::nullopt;
    std::optional<std::string> result;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    // A port of -1 means the address names none. An explicit port or user info makes it a
    // different origin, and the result stays nullopt.
    if (scheme && host && g_ascii_strcasecmp(scheme, kPageScheme) == 0 &&
        g_ascii_strcasecmp(host, "localhost") == 0 && g_uri_get_port(parsed) == -1 &&
        g_uri_get_userinfo(parsed) == nullptr) {
        // g_uri_parse has already removed "." and ".." segments; unescape for the lookup.
        g_autofree char* path = g_uri_unescape_string(g_uri_get_path(parsed), "/");
        // Null when an escape is malformed or stands for a slash or NUL; the address then maps to
        // nothing.
        if (path) {
            std::string p = *path ? path : "/";
            if (p == "/") p = "/index.html";
            result = std::string(kResourceRoot) + p;
        }
    }
    return result;
}

std::string mime_type_for(const std::string& path) {
    // The size has to equal the number of entries: a spare one would have an empty extension,
    // which matches the end of every non-empty path and gives an empty type.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
    }};
    std::string_view p = path;
    // Compares the end of the name, with case. The dot is part of each extension, so "/app.mjs"
    // does not match ".js" and the order of entries does not matter.
    for (auto [ext, type] : kTypes)
        if (p.size() > ext.size() && p.substr(p.size() - ext.size()) == ext)
            return std::string(type);
    return "application/octet-stream";
}

void register_page_scheme(WebKitWebContext* context) {
    // serve works from the request alone, so there is no user data to pass or free.
    webkit_web_context_register_uri_scheme(context, kPageScheme, serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // A secure context whose module scripts load like same-origin http(s) ones.
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace tandlet::platform::gtk
