#pragma once
// The pages embedded in the program (GResource, compressed), served to the web views under
// tandlet://localhost/. Nothing from disk or the network is served.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace tandlet::platform::gtk {

inline constexpr const char* kPageScheme = "tandlet";
inline constexpr const char* kPageOrigin = "tandlet://localhost/";

// The content security policy of every page document, sent as a header; frontend/index.html
// carries the same policy as a meta tag, with the hashes of its inline script and style.
inline constexpr const char* kPagePolicy =
    "default-src 'self'; script-src 'self' 'sha256-XxqAq0Z6V5BxcSyJsK8el/jvj5fYfX3GBt8HLxISNew=' "
    "'sha256-xkomoE58PGvLVuE3RRvL1KCp+jGJvON2XhvPYZlxKik='; style-src 'self' "
    "'sha256-x5ShiOhJpctvdHEiW+0DE8n0j55ovyO3C8nbQeIr3g8='; connect-src 'none'; object-src "
    "'none'; base-uri 'none'; form-action 'none'; frame-src 'none'";

// The address of a page path such as "index.html?window=settings".
std::string page_url(const std::string& page);

// True for an address inside the application's own origin.
bool is_page_url(const char* uri);

// Where an address's path lives among the embedded resources; nullopt when the address is
// not the application's origin.
std::optional<std::string> resource_path_for(const std::string& uri);

// MIME type by file name extension.
std::string mime_type_for(const std::string& path);

// Registers the scheme on a web context (once per context).
void register_page_scheme(WebKitWebContext* context);

}  // namespace tandlet::platform::gtk
