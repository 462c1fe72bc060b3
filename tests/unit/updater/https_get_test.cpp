// The updater's HTTPS transfer runs only with every option it asks for, on a libcurl that
// knows them all. A stand-in library shows what happens when one is refused.
#include <gtest/gtest.h>

#include <string>

#include "updater/curl_library.h"
#include "updater/https_get.h"

using namespace tandlet;
using namespace tandlet::updater;

namespace {

// Any handle will do: the stand-in functions never look into it.
CURL* init() {
    // Static, so the address stays valid after the return and is never null, which a caller would
    // take for a failed start.
    static int handle = 0;
    return reinterpret_cast<CURL*>(&handle);
}
void cleanup(CURL*) {}
// The refused option is a template argument because a plain C function pointer cannot carry
// captured state. Each instantiation is a separate function that refuses one option, accepts the
// others and never reads the variadic value.
template <CURLoption Refused>
CURLcode setopt(CURL*, CURLoption option, ...) {
    return option == Refused ? CURLE_NOT_BUILT_IN : CURLE_OK;
}
CURLcode getinfo(CURL*, CURLINFO, ...) {
    return CURLE_UNKNOWN_OPTION;
}
CURLcode perform(CURL*) {
    // Reaching this function is the failure the test looks for. ADD_FAILURE records it without
    // ending the test, so the error text is still compared afterwards.
    ADD_FAILURE() << "the transfer ran although an option was refused";
    return CURLE_OK;
}
const char* strerror(CURLcode) {
    return "not built in";
}

TEST(UpdateTransport, ARefusedOptionStopsTheTransferBeforeItStarts) {
    struct Case {
        CURLcode (*setopt)(CURL*, CURLoption, ...);
        std::string option;
    };
    const Case cases[] = {
        {setopt<CURLOPT_PROTOCOLS_STR>, "CURLOPT_PROTOCOLS_STR"},
        {setopt<CURLOPT_REDIR_PROTOCOLS_STR>, "CURLOPT_REDIR_PROTOCOLS_STR"},
        {setopt<CURLOPT_SSLVERSION>, "CURLOPT_SSLVERSION"},
        {setopt<CURLOPT_SSL_VERIFYPEER>, "CURLOPT_SSL_VERIFYPEER"},
        {setopt<CURLOPT_MAXFILESIZE_LARGE>, "CURLOPT_MAXFILESIZE_LARGE"},
        {setopt<CURLOPT_NOPROGRESS>, "CURLOPT_NOPROGRESS"},
    };
    for (const auto& c : cases) {
        // Each case gets its own function table, in which only the setopt entry differs from the
        // other cases.
        CurlLibrary lib;
        lib.easy_init = init;
        lib.easy_cleanup = cleanup;
        lib.easy_setopt = c.setopt;
        lib.easy_getinfo = getinfo;
        lib.easy_perform = perform;
        lib.easy_strerror = strerror;
        HttpsGet get{.url = "https://127.0.0.1/latest.json",
                     .ca_file = "",
                     .timeout_ms = 1000,
                     .max_bytes = 1000,
                     .on_start = {},
                     .on_chunk = {},
                     .should_stop = [] { return false; }};
        Status got = https_get(lib, get, "Update check");
        // An assertion rather than an expectation, because the next check reads the error, which
        // exists only after a failure.
        ASSERT_FALSE(got) << c.option;
        EXPECT_EQ(got.error(), "Update check failed: the HTTP client did not start (" + c.option +
                                   " was refused: not built in)");
    }
}

TEST(UpdateTransport, ALibcurlOlderThanItsOptionsIsNotUsed) {
    struct Case {
        unsigned number;
        const char* text;
        std::string failure;
    };
    // The number packs major, minor and patch into one byte each: 0x075400 is 7, 0x54 = 84, 0, and
    // 0x075801 is 7, 88, 1. The 8.5.0 row has a minor number below 85 and must still pass, so
    // minor numbers cannot be compared without the major one.
    const Case cases[] = {
        {0x075400, "7.84.0",
         "libcurl 7.84.0 is older than 7.85.0, the first that keeps transfers to HTTPS"},
        {0x074a00, "7.74.0",
         "libcurl 7.74.0 is older than 7.85.0, the first that keeps transfers to HTTPS"},
        {0x075500, "7.85.0", ""},
        {0x075801, "7.88.1", ""},
        {0x080500, "8.5.0", ""},
    };
    // An empty text means the library is accepted.
    for (const auto& c : cases) EXPECT_EQ(curl_version_failure(c.number, c.text), c.failure);
}

}  // namespace
