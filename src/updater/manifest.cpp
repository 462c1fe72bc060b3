/*
 * Parses and orders semantic versions, and reads a release manifest in two stages. parse_manifest
 * checks the outer object and its version and keeps the platforms object unread; platform_artefact
 * later picks one entry out of it and insists on an address and a signature. Between the two, a
 * caller can compare versions with compare_semver. That comparison relies on what parse_semver has
 * already refused, above all numbers with leading zeros.
 */
#include "updater/manifest.h"

#include <charconv>

#include <fmt/format.h>

#include "common/json_field.h"
#include "common/json_reader.h"

namespace tandlet::updater {

namespace {

bool numeric(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<unsigned long long> number(std::string_view s) {
    // A lone "0" passes but "01" does not, as semantic versioning forbids leading zeros.
    if (!numeric(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A number too big for 64 bits, such as 18446744073709551616, is refused here instead of
    // wrapping round.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Empty parts are kept: "a..b" gives "a", "" and "b", and an empty text gives one empty part.
// parse_semver depends on this to refuse stray dots. The parts are views into the caller's text
// and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

bool identifier(std::string_view s) {
    return !s.empty() &&
           s.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") ==
               std::string_view::npos;
}

int compare_identifier(const std::string& a, const std::string& b) {
    bool na = numeric(a), nb = numeric(b);
    if (na && nb) {
        // Without leading zeros the longer number is the larger, so "9" ranks below "10" by length
        // alone. At equal length the text order is the numeric order, and no conversion is needed.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (na != nb) return na ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::optional<std::string> optional_text(const SortedJson& manifest, const char* key) {
    return read_field<std::string>(manifest, key).value;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    auto invalid = [&] {
        return fail(
            ErrorKind::Corrupt,
            fmt::format("Invalid version \"{}\": could not parse it as a semantic version", text));
    };
    std::string_view s = text;
    if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
    // Build metadata has to come off first because it may contain a dash: in "1.2.3+a-b", looking
    // for the dash first would take "b" for a pre-release.
    if (auto plus = s.find('+'); plus != s.npos) {
        for (auto part : split(s.substr(plus + 1), '.'))
            if (!identifier(part)) return invalid();
        s = s.substr(0, plus);
    }
    SemVer v;
    // Only the first dash splits, so "1.2.3-rc-x" has the single identifier "rc-x".
    if (auto dash = s.find('-'); dash != s.npos) {
        for (auto part : split(s.substr(dash + 1), '.')) {
            // An all-digit identifier must also be a valid number, so "01" is refused while "0a"
            // is fine. compare_identifier counts on this.
            if (!identifier(part) || (numeric(part) && !number(part))) return invalid();
            v.prerelease.emplace_back(part);
        }
        s = s.substr(0, dash);
    }
    auto core = split(s, '.');
    if (core.size() != 3) return invalid();
    auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch) return invalid();
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A release ranks above its pre-releases.
    if (a.prerelease.empty() || b.prerelease.empty()) {
        if (a.prerelease.empty() == b.prerelease.empty()) return 0;
        return a.prerelease.empty() ? 1 : -1;
    }
    // The first differing pair decides: for beta.2 against beta.10, "beta" ties and then 2 ranks
    // below 10.
    for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i)
        if (int c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) return c;
    // With all shared identifiers equal, the longer list ranks higher: 1.0.0-beta comes before
    // 1.0.0-beta.1.
    if (a.prerelease.size() == b.prerelease.size()) return 0;
    return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

Result<Manifest> parse_manifest(std::string_view body) {
    // The reader's description is left out: it quotes the manifest, and the update page
    // classifies failures by the words in their text.
    auto read = read_sorted_json(body);
    if (!read || !read->is_object())
        return fail(ErrorKind::Corrupt, "The update manifest is not a valid JSON object");
    const SortedJson& json = *read;
    auto version = read_field<std::string>(json, "version");
    if (!version) return fail(ErrorKind::Corrupt, "The update manifest has no version text");
    Manifest manifest;
    manifest.version = *version;
    auto semver = TRY(parse_semver(manifest.version));
    manifest.semver = semver;
    manifest.notes = optional_text(json, "notes");
    manifest.pub_date = optional_text(json, "pub_date");
    const SortedJson* platforms = find_field(json, "platforms");
    if (!platforms || !platforms->is_object())
        return fail(ErrorKind::Corrupt, "The update manifest lists no platforms");
    manifest.platforms = *platforms;
    return manifest;
}

Result<Artefact> platform_artefact(const Manifest& manifest, const std::string& platform_key) {
    auto entry = manifest.platforms.find(platform_key);
    // An entry that is not an object counts as no build at all, so it is reported as NotFound, not
    // Corrupt.
    if (entry == manifest.platforms.end() || !entry->is_object())
        return fail(
            ErrorKind::NotFound,
            fmt::format(
                "No update for this platform: the release has no build for the architecture {}",
                platform_key));
    Artefact artefact;
    auto url = read_field<std::string>(*entry, "url");
    if (!url || url->empty())
        return fail(
            ErrorKind::Corrupt,
            fmt::format("The update manifest gives no download address for {}", platform_key));
    artefact.url = *url;
    auto signature = read_field<std::string>(*entry, "signature");
    // An empty signature is treated like an absent one. Other text is copied as it stands; its
    // format is not examined here.
    if (!signature || signature->empty())
        return fail(ErrorKind::Corrupt,
                    fmt::format("The update signature is missing for {}", platform_key));
    artefact.signature = *signature;
    return artefact;
}

}  // namespace tandlet::updater
