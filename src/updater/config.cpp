#include "updater/config.h"

#include "app/identity.h"

// The build chooses whether this copy replaces itself (the self-contained release) or is left
// to the system's package manager (the distribution package).
#ifndef TANDLET_SELF_UPDATE
#define TANDLET_SELF_UPDATE 1
#endif

namespace tandlet::updater {

namespace {

constexpr const char* kEndpoint = "https://releases.tandlet.app/stable/latest.json";

// Base64 of the release key's public-key file (minisign key id 5877D442D819F5D1). The secret
// half is kept off this repository; README "Releases and signing" tells how to rotate it.
constexpr const char* kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNTg3N0Q0NDJEODE5RjVEMQpSV1RSOVJuWVF0Uj"
    "NXR0N6VnlrMGhWblNKd0RLeUJUODhzeGlrcHl0TDU3K2Z5OE5Ga1RXV05xeAo=";

constexpr const char* kArchitecture =
#if defined(__x86_64__)
    "x86_64";
#elif defined(__aarch64__)
    "aarch64";
#elif defined(__i386__)
    "i686";
#elif defined(__arm__)
    "armv7";
#elif defined(__riscv)
    "riscv64";
#else
    "unknown";
#endif

}  // namespace

std::string build_platform_key() {
    return std::string("linux-") + kArchitecture;
}

UpdaterConfig embedded_config() {
    UpdaterConfig config;
    config.endpoint = kEndpoint;
    config.public_key = kPublicKey;
    config.current_version = identity::kVersion;
    config.platform_key = build_platform_key();
    config.self_update = TANDLET_SELF_UPDATE != 0;
    return config;
}

}  // namespace tandlet::updater
