#pragma once
// Where updates come from and who may sign them. The program's own values are fixed at build
// time; only tests build a configuration of their own (a local server and its certificate).
#include <cstdint>
#include <filesystem>
#include <string>

namespace tandlet::updater {

struct UpdaterConfig {
    std::string endpoint;         // HTTPS address of the manifest
    std::string public_key;       // Base64 of the two-line minisign public-key file
    std::string current_version;  // the running program's version
    std::string platform_key;     // the manifest's "platforms" entry for this build
    // False for a copy that a package manager installed and updates: then the updater
    // refuses every check and download before it reaches the network.
    bool self_update = true;
    // The executable that an install replaces; empty means the running program.
    std::filesystem::path target;
    // Extra CA bundle trusted for the endpoint and downloads (tests only); empty = system CAs.
    std::string ca_file;
    std::uint64_t max_manifest_bytes = 1u << 20;
    std::uint64_t max_download_bytes = 256ull << 20;
};

// The configuration built into the program; `self_update` is the build's TANDLET_SELF_UPDATE.
UpdaterConfig embedded_config();

// "linux-x86_64", "linux-aarch64", ...: the name of this build in a manifest.
std::string build_platform_key();

}  // namespace tandlet::updater
