/*
 * Checks that a signed comment names the release being offered. parse_release_comment splits the
 * text into product, version and platform, and check_release_comment compares these with the
 * manifest's offer, this machine's platform key and the running version. The comment proves
 * something only once its signature has been verified, which is not done here.
 */
#include "updater/release_comment.h"

#include <fmt/format.h>

#include "updater/manifest.h"

namespace tandlet::updater {

namespace {

constexpr std::string_view kProduct = "tandlet";

// Letters, digits and the few marks that version numbers and platform names use.
bool word(std::string_view s, std::string_view marks) {
    if (s.empty()) return false;
    for (char c : s) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // A space is in neither set of marks, so a fourth word, which would land in the platform
        // part, is refused. A doubled space leaves the version empty and fails above.
        if (!letter && marks.find(c) == std::string_view::npos) return false;
    }
    return true;
}

Error refused(std::string reason) {
    return fail(ErrorKind::Signature, "Signature verification failed: " + std::move(reason));
}

}  // namespace

Result<ReleaseComment> parse_release_comment(std::string_view comment) {
    auto not_a_release = [&] {
        return refused("the signed comment does not name a Tandlet release and platform");
    };
    const std::size_t first = comment.find(' ');
    if (first == std::string_view::npos || comment.substr(0, first) != kProduct)
        return not_a_release();
    std::string_view rest = comment.substr(first + 1);
    const std::size_t second = rest.find(' ');
    if (second == std::string_view::npos) return not_a_release();
    std::string_view version = rest.substr(0, second);
    std::string_view platform = rest.substr(second + 1);
    if (!word(version, ".-+") || !word(platform, "-_") || !parse_semver(version))
        return not_a_release();
    return ReleaseComment{std::string(version), std::string(platform)};
}

Status check_release_comment(std::string_view comment, const std::string& offered,
                             const std::string& platform_key, const std::string& running) {
    auto release = TRY(parse_release_comment(comment));
    if (release.platform != platform_key)
        return refused(fmt::format("the signed release is built for {}, not for {}",
                                   release.platform, platform_key));
    // Compared as text, not by precedence: "v1.2.3" and "1.2.3" do not match here although they
    // parse alike.
    if (release.version != offered)
        return refused(fmt::format("the manifest offers version {}, but the signed release is {}",
                                   offered, release.version));
    auto signed_version = parse_semver(release.version);
    auto running_version = parse_semver(running);
    // signed_version needs no test, since parse_release_comment has already parsed the same text.
    // An unreadable running version refuses the update, and so does an equal one: 1.4.0 against
    // 1.4.0 compares as 0.
    if (!running_version || compare_semver(*signed_version, *running_version) <= 0)
        return refused(fmt::format("the signed release {} is not newer than the running {}",
                                   release.version, running));
    return {};
}

}  // namespace tandlet::updater
