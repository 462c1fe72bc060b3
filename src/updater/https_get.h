#pragma once
// One HTTPS GET with libcurl: certificate checking on, plain http refused, a time-out over the
// whole transfer and a bound on the body's size. The body is handed over chunk by chunk.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace tandlet::updater {

struct HttpsGet {
    std::string url;
    std::string ca_file;  // extra trusted CA bundle; empty = the system's
    long timeout_ms = 15000;
    std::uint64_t max_bytes = 0;
    // Called once when the response headers are in, with the announced length if any.
    std::function<void(std::optional<std::uint64_t>)> on_start;
    // Called for every chunk of the body; a failure stops the transfer with its text.
    std::function<Status(const char* data, std::size_t size)> on_chunk;
    // Asked about once a second: true ends the transfer early (the program is ending).
    std::function<bool()> should_stop;
};

// `what` names the transfer in error texts ("Update check", "Update download").
Status https_get(const HttpsGet& request, const std::string& what);

struct CurlLibrary;
// The same through the given library: tests hand in one whose functions they control.
Status https_get(const CurlLibrary& lib, const HttpsGet& request, const std::string& what);

}  // namespace tandlet::updater
