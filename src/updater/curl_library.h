#pragma once
// libcurl, loaded when the first transfer needs it rather than at start: with its TLS, LDAP,
// SSH and Kerberos libraries it costs a running program several megabytes, and most sessions
// never fetch anything (automatic checks run at most once a day).
#include <string>

#include <curl/curl.h>

namespace tandlet::updater {

struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
    std::string failure;  // why the library is unusable; empty when it loaded and started
};

// The oldest libcurl that knows every option the transfers set (CURLOPT_PROTOCOLS_STR and
// CURLOPT_REDIR_PROTOCOLS_STR came with 7.85.0): an older one would quietly ignore the
// restriction to HTTPS, so it is not used at all.
inline constexpr unsigned kOldestCurl = 0x075500;

// Why a libcurl of this version cannot be used; empty when it can.
std::string curl_version_failure(unsigned version_num, const char* version_text);

// Loaded and globally initialised once per process, on the first call; never unloaded.
const CurlLibrary& curl_library();

}  // namespace tandlet::updater
