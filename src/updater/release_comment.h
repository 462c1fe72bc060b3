#pragma once
// What a release's signature vouches for besides its bytes: the release script signs
// "tandlet <version> <platform>" into the trusted comment. The manifest that offers a release
// is not signed, so only this comment can tell an older build, or another machine's, served
// under a newer version number.
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandlet::updater {

struct ReleaseComment {
    std::string version;   // as the manifest writes it
    std::string platform;  // the manifest's platform key, "linux-x86_64"
};

// Reads "tandlet <version> <platform>": three words, single spaces, nothing else; the version
// a semantic one.
Result<ReleaseComment> parse_release_comment(std::string_view comment);

// Holds when the signed comment names exactly the `offered` version and `platform_key`, and
// that version is newer than `running`. Every failure reads "Signature verification failed: ".
Status check_release_comment(std::string_view comment, const std::string& offered,
                             const std::string& platform_key, const std::string& running);

}  // namespace tandlet::updater
