/*
 * Fetches one HTTPS address through libcurl and streams the body to the request's callbacks.
 * https_get checks the address and the library, sets every option and then blocks in easy_perform,
 * during which libcurl calls on_body and on_progress; both reach the shared Transfer through their
 * user pointer. A callback that ends the transfer leaves its reason in `stopped`, which outranks
 * curl's own result code. on_start runs at most once, before any chunk.
 */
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

// Lives on the stack of https_get for one transfer. libcurl holds only a raw pointer to it, so it
// must outlast easy_perform.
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
    // curl gives -1 for an unknown length, which leaves `announced` empty; a length of 0 is passed
    // on as known.
    if (t.lib.easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0)
        announced = static_cast<std::uint64_t>(length);
    if (t.request.on_start) t.request.on_start(announced);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Every byte counts against the limit, an error page's too: a server that answers with an
    // endless error page is cut off like one that sends an endless file.
    t.received += bytes;
    // A limit of 0 means none. With a limit of 100, a total of 100 goes on and 101 stops, and the
    // chunk that crosses the limit is not delivered.
    if (t.request.max_bytes && t.received > t.request.max_bytes) {
        t.stopped = fail(ErrorKind::Network,
                         fmt::format("stopped: the server sent more than the {} byte limit",
                                     t.request.max_bytes));
        return CURL_WRITEFUNC_ERROR;
    }
    long status = 0;
    t.lib.easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300) return bytes;  // an error page: discarded, reported after the transfer
    start_once(t);
    if (t.request.on_chunk) {
        // The callback's own error is kept with its kind, because curl would report only that
        // writing failed.
        if (Status s = t.request.on_chunk(data, bytes); !s) {
            t.stopped = std::move(s).take_error();
            return CURL_WRITEFUNC_ERROR;
        }
    }
    // A count other than the one received would make libcurl abort the transfer, which is why
    // discarded error pages return `bytes` too.
    return bytes;
}

// libcurl also calls this while no data arrives, so the end of the program is noticed in a stalled
// transfer. A nonzero result aborts.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (!t.request.should_stop || !t.request.should_stop()) return 0;
    t.stopped = fail("stopped: the program is ending");
    return 1;
}

// Sets the transfer's options, keeping the first one the library refuses: a transfer runs only
// with every option it asked for.
class Options {
  public:
    Options(const CurlLibrary& lib, CURL* curl) : lib_(lib), curl_(curl) {}
    // easy_setopt is variadic and converts nothing, so each value must already have the type its
    // option expects: 1L rather than 1 for a long, curl_off_t for a large size.
    template <class Value>
    void set(CURLoption option, const char* name, Value value) {
        // After the first refusal the later calls do nothing, so the reported name and reason are
        // those of the option that failed first.
        if (refused_) return;
        if (CURLcode code = lib_.easy_setopt(curl_, option, value); code != CURLE_OK)
            refused_ = fmt::format("{} was refused: {}", name, lib_.easy_strerror(code));
    }
    const std::optional<std::string>& refused() const { return refused_; }

  private:
    const CurlLibrary& lib_;
    CURL* curl_;
    std::optional<std::string> refused_;
};

}  // namespace

Status https_get(const HttpsGet& request, const std::string& what) {
    return https_get(curl_library(), request, what);
}

Status https_get(const CurlLibrary& lib, const HttpsGet& request, const std::string& what) {
    // The classifier reads "http" and "request" as network trouble; every transport failure
    // below keeps one of them in its text.
    if (!is_https(request.url))
        return fail(ErrorKind::Refused,
                    fmt::format("{} refused: only HTTPS addresses are fetched", what));
    // Must come before the first call through the table, whose pointers may be null when loading
    // failed.
    if (!lib.failure.empty())
        return fail(
            ErrorKind::Unavailable,
            fmt::format("{} failed: the HTTP client did not start ({})", what, lib.failure));
    // The deleter is the loaded library's cleanup function, so each return below frees the handle.
    std::unique_ptr<CURL, decltype(lib.easy_cleanup)> curl(lib.easy_init(), lib.easy_cleanup);
    if (!curl)
        return fail(ErrorKind::Unavailable,
                    fmt::format("{} failed: the HTTP client did not start", what));
    CURL* c = curl.get();
    Transfer transfer{
        .request = request, .lib = lib, .curl = c, .started = false, .received = 0, .stopped = {}};
    // Zeroed so that an empty first byte shows that curl wrote no message. It must stay alive as
    // long as the transfer runs.
    char error_buffer[CURL_ERROR_SIZE] = {};
    Options options(lib, c);
    options.set(CURLOPT_URL, "CURLOPT_URL", request.url.c_str());
    options.set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "https");
    // CURLOPT_PROTOCOLS_STR covers the first address only; this one holds the redirects, up to
    // five, to HTTPS as well.
    options.set(CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR", "https");
    options.set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 1L);
    options.set(CURLOPT_MAXREDIRS, "CURLOPT_MAXREDIRS", 5L);
    options.set(CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", 1L);
    options.set(CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", 2L);
    options.set(CURLOPT_SSLVERSION, "CURLOPT_SSLVERSION", long{CURL_SSLVERSION_TLSv1_2});
    if (!request.ca_file.empty())
        options.set(CURLOPT_CAINFO, "CURLOPT_CAINFO", request.ca_file.c_str());
    // curl reads 0 as no time limit at all, so zero and negative values become 1 ms. The limit
    // covers the whole transfer, redirects included.
    options.set(CURLOPT_TIMEOUT_MS, "CURLOPT_TIMEOUT_MS",
                request.timeout_ms > 0 ? request.timeout_ms : 1L);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    options.set(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L);
    options.set(CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", static_cast<char*>(error_buffer));
    options.set(CURLOPT_USERAGENT, "CURLOPT_USERAGENT", "Tandlet-Updater");
    options.set(CURLOPT_ACCEPT_ENCODING, "CURLOPT_ACCEPT_ENCODING", "");
    // Lets curl give up at once when the announced length is too large; the count in on_body still
    // covers answers that announce none.
    if (request.max_bytes)
        options.set(CURLOPT_MAXFILESIZE_LARGE, "CURLOPT_MAXFILESIZE_LARGE",
                    static_cast<curl_off_t>(request.max_bytes));
    options.set(CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", &on_body);
    options.set(CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", static_cast<void*>(&transfer));
    if (request.should_stop) {
        options.set(CURLOPT_XFERINFOFUNCTION, "CURLOPT_XFERINFOFUNCTION", &on_progress);
        options.set(CURLOPT_XFERINFODATA, "CURLOPT_XFERINFODATA", static_cast<void*>(&transfer));
        // Progress calls are off by default, so without this on_progress would never run.
        options.set(CURLOPT_NOPROGRESS, "CURLOPT_NOPROGRESS", 0L);
    }
    if (options.refused())
        return fail(
            ErrorKind::Unavailable,
            fmt::format("{} failed: the HTTP client did not start ({})", what, *options.refused()));

    CURLcode code = lib.easy_perform(c);
    // Looked at first, since curl's code for an aborted callback says nothing of the cause. The
    // kind is passed on and the text gets `what` in front.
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
    // This is the status of the last response, after any redirects. A 404 ends here as an error
    // naming the number, its page already discarded by on_body.
    if (status != 200)
        return fail(ErrorKind::Network,
                    fmt::format("{} request failed: the server answered HTTP {}", what, status));
    start_once(transfer);  // an empty body still starts and ends
    return {};
}

}  // namespace tandlet::updater
