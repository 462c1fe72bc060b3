#pragma once
// The release manifest ("latest.json") and the version order that decides whether it offers
// an update.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tandlet::updater {

struct SemVer {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
};

// "1.2.3", "v1.2.3", "1.2.3-beta.1+build" (build metadata is ignored).
Result<SemVer> parse_semver(std::string_view text);
// <0, 0, >0 in semantic-version precedence.
int compare_semver(const SemVer& a, const SemVer& b);

struct Manifest {
    std::string version;  // as the manifest writes it
    SemVer semver;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    SortedJson platforms;  // an object, entries not yet read
};

struct Artefact {
    std::string url;
    std::string signature;  // minisign signature (Base64 of the .minisig file)
};

// Reads a manifest. The errors name what is wrong so the update window can tell a broken
// manifest from a missing build or signature.
Result<Manifest> parse_manifest(std::string_view body);

// This platform's build in the manifest; read only once the version is known to be newer,
// so a release that drops a platform still reads as "up to date" there.
Result<Artefact> platform_artefact(const Manifest& manifest, const std::string& platform_key);

}  // namespace tandlet::updater
