/*
 * Loads libcurl at run time and offers its functions as a table, along with the reason when it
 * cannot be used. load opens the library, resolves the functions, checks the version and
 * initialises it, stopping at the first step that fails. Callers must look at `failure` before
 * calling through the table, whose pointers may still be null.
 */
#include "updater/curl_library.h"

#include <dlfcn.h>

#include <fmt/format.h>

namespace tandlet::updater {

namespace {

// The soname the build was linked against; curl keeps its ABI within it.
constexpr const char* kSoname = "libcurl.so.4";

template <class Fn>
bool resolve(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    return fn != nullptr;
}

CurlLibrary load() {
    CurlLibrary lib;
    // RTLD_NOW makes unresolved functions fail here, not in the middle of a transfer; RTLD_LOCAL
    // keeps the library's symbols out of other libraries' lookups.
    void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, which a std::string must not be built from.
        const char* why = dlerror();
        lib.failure = why ? why : kSoname;
        return lib;
    }
    bool resolved = resolve(handle, "curl_global_init", lib.global_init) &&
                    resolve(handle, "curl_easy_init", lib.easy_init) &&
                    resolve(handle, "curl_easy_cleanup", lib.easy_cleanup) &&
                    resolve(handle, "curl_easy_setopt", lib.easy_setopt) &&
                    resolve(handle, "curl_easy_getinfo", lib.easy_getinfo) &&
                    resolve(handle, "curl_easy_perform", lib.easy_perform) &&
                    resolve(handle, "curl_easy_strerror", lib.easy_strerror) &&
                    resolve(handle, "curl_version_info", lib.version_info);
    if (!resolved) {
        lib.failure = std::string(kSoname) + " lacks a function this program uses";
        return lib;
    }
    const curl_version_info_data* info = lib.version_info(CURLVERSION_NOW);
    lib.failure = info ? curl_version_failure(info->version_num, info->version)
                       : std::string("libcurl does not tell its version");
    if (!lib.failure.empty()) return lib;
    // Initialisation comes last, so a library of a refused version is never started.
    if (lib.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) lib.failure = "curl_global_init failed";
    return lib;
}

}  // namespace

std::string curl_version_failure(unsigned version_num, const char* version_text) {
    // The number holds one byte each for major, minor and patch: 7.84.0 is 0x075400, below
    // 0x075500, and is refused.
    if (version_num >= kOldestCurl) return {};
    return fmt::format("libcurl {} is older than {}.{}.{}, the first that keeps transfers to HTTPS",
                       version_text ? version_text : "(unknown)", kOldestCurl >> 16,
                       (kOldestCurl >> 8) & 0xff, kOldestCurl & 0xff);
}

const CurlLibrary& curl_library() {
    // Concurrent first callers wait for a single load. A failure is kept as well, so it is not
    // retried until the program restarts.
    static const CurlLibrary library = load();
    return library;
}

}  // namespace tandlet::updater
