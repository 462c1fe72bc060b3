#include "updater/https_get.h"

#include <memory>

#include <fmt/format.h>

#include "updater/curl_library.h"

namespace tandlet::updater {

namespace {

bool is_https(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

struct Transfer {
    const HttpsGet& request;
    const CurlLibrary& lib;
    CURL* curl;
    bool started = false;
    std::uint64_t received = 0;
    std::optional<Error> stopped;  // why a callback ended the transfer
};

void start_once(Transfer& t) {
    if (t.started) return;
    t.started = true;
    curl_off_t length = -1;
    std::optional<std::uint64_t> announced;
    if (t.lib.easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0)
        announced = static_cast<std::uint64_t>(length);
    if (t.request.on_start) t.request.on_start(announced);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    long status = 0;
    t.lib.easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300) return bytes;  // an error page: discarded, reported after the transfer
    start_once(t);
    t.received += bytes;
    if (t.request.max_bytes && t.received > t.request.max_bytes) {
        t.stopped = fail(ErrorKind::Network,
                         fmt::format("stopped: the server sent more than the {} byte limit",
                                     t.request.max_bytes));
        return CURL_WRITEFUNC_ERROR;
    }
    if (t.request.on_chunk) {
        if (Status s = t.request.on_chunk(data, bytes); !s) {
            t.stopped = std::move(s).take_error();
            return CURL_WRITEFUNC_ERROR;
        }
    }
    return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (!t.request.should_stop || !t.request.should_stop()) return 0;
    t.stopped = fail("stopped: the program is ending");
    return 1;
}

}  // namespace

Status https_get(const HttpsGet& request, const std::string& what) {
    // The classifier reads "http" and "request" as network trouble; every transport failure
    // below keeps one of them in its text.
    if (!is_https(request.url))
        return fail(ErrorKind::Refused,
                    fmt::format("{} refused: only HTTPS addresses are fetched", what));
    const CurlLibrary& lib = curl_library();
    if (!lib.failure.empty())
        return fail(
            ErrorKind::Unavailable,
            fmt::format("{} failed: the HTTP client did not start ({})", what, lib.failure));
    std::unique_ptr<CURL, decltype(lib.easy_cleanup)> curl(lib.easy_init(), lib.easy_cleanup);
    if (!curl)
        return fail(ErrorKind::Unavailable,
                    fmt::format("{} failed: the HTTP client did not start", what));
    CURL* c = curl.get();
    Transfer transfer{
        .request = request, .lib = lib, .curl = c, .started = false, .received = 0, .stopped = {}};
    char error_buffer[CURL_ERROR_SIZE] = {};
    lib.easy_setopt(c, CURLOPT_URL, request.url.c_str());
    lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    lib.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lib.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.ca_file.empty()) lib.easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
    lib.easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeout_ms > 0 ? request.timeout_ms : 1L);
    lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    lib.easy_setopt(c, CURLOPT_USERAGENT, "Tandlet-Updater");
    lib.easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (request.max_bytes)
        lib.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
    lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    lib.easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    if (request.should_stop) {
        lib.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        lib.easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        lib.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    CURLcode code = lib.easy_perform(c);
    if (transfer.stopped)
        return fail(transfer.stopped->kind, fmt::format("{} {}", what, transfer.stopped->text));
    if (code == CURLE_FILESIZE_EXCEEDED)
        return fail(ErrorKind::Network,
                    fmt::format("{} stopped: the server sent more than the {} byte limit", what,
                                request.max_bytes));
    if (code == CURLE_OPERATION_TIMEDOUT)
        return fail(ErrorKind::Network,
                    fmt::format("{} timed out after {} ms", what, request.timeout_ms));
    if (code != CURLE_OK)
        return fail(ErrorKind::Network,
                    fmt::format("{} request failed: {}", what,
                                error_buffer[0] ? error_buffer : lib.easy_strerror(code)));
    long status = 0;
    lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        return fail(ErrorKind::Network,
                    fmt::format("{} request failed: the server answered HTTP {}", what, status));
    start_once(transfer);  // an empty body still starts and ends
    return {};
}

}  // namespace tandlet::updater
