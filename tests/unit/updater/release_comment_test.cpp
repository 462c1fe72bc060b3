// The signed release comment, "tandlet <version> <platform>", read and held against the
// manifest's offer and the running program.
#include "updater/release_comment.h"

#include <gtest/gtest.h>

#include <string>

using namespace tandlet;
using namespace tandlet::updater;

namespace {

TEST(ReleaseComment, ReadsOnlyTheReleaseScriptsThreeWords) {
    // The version carries both a pre-release part and build metadata, and must come back whole,
    // with nothing trimmed or normalised.
    auto read = parse_release_comment("tandlet 0.4.0-rc.1+b7 linux-x86_64");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->version, "0.4.0-rc.1+b7");
    EXPECT_EQ(read->platform, "linux-x86_64");

    // The form is strict: exactly one space between words, none before or after, and the first
    // word in lower case. The version needs three numbers without leading zeros, so 0.4 and 0.04.0
    // are refused, and a slash is refused in the version as well as in the platform.
    for (const char* comment :
         {"", "tandlet", "tandlet 0.4.0", "tandlet 0.4.0 ", "tandlet  0.4.0 linux-x86_64",
          "tandlet 0.4.0  linux-x86_64", "tandlet 0.4.0 linux-x86_64 extra", "Tandlet 0.4.0 linux",
          "other 0.4.0 linux-x86_64", " tandlet 0.4.0 linux-x86_64", "tandlet 0.4.0 linux\tx",
          "tandlet 0.4.0 linux/x86_64", "tandlet 0.4/0 linux-x86_64", "tandlet test release",
          "tandlet four linux-x86_64", "tandlet 0.4 linux-x86_64", "tandlet 0.04.0 linux-x86_64",
          "timestamp:1700000000\tfile:tandlet-0.4.0-linux-x86_64\thashed"}) {
        auto refused = parse_release_comment(comment);
        // The quotation marks make an empty comment or a stray space at either end visible in the
        // failure output.
        ASSERT_FALSE(refused) << '"' << comment << '"';
        EXPECT_EQ(refused.error(),
                  "Signature verification failed: the signed comment does not name a Tandlet "
                  "release and platform");
        EXPECT_EQ(refused.kind(), ErrorKind::Signature);
    }
}

TEST(ReleaseComment, MustNameTheOfferedVersionAndPlatformAndMoveForward) {
    struct Case {
        const char* comment;
        const char* offered;
        const char* running;
        std::string error;  // empty: accepted
    };
    const std::string failed = "Signature verification failed: ";
    // The third row breaks two rules, since 0.2.0 is neither the offered 9.9.9 nor newer than
    // 0.3.0; its text shows that the offer is compared first. The offer must match literally, so
    // v0.4.0 does not equal 0.4.0. A final release ranks above its own pre-releases: 1.0.0 may
    // replace 1.0.0-rc.2, but 0.4.0-rc.1 may not replace 0.4.0. An equal version is refused too.
    const Case cases[] = {
        {"tandlet 0.4.0 linux-x86_64", "0.4.0", "0.3.0", ""},
        {"tandlet 1.0.0 linux-x86_64", "1.0.0", "1.0.0-rc.2", ""},
        {"tandlet 0.2.0 linux-x86_64", "9.9.9", "0.3.0",
         failed + "the manifest offers version 9.9.9, but the signed release is 0.2.0"},
        {"tandlet 0.4.0 linux-aarch64", "0.4.0", "0.3.0",
         failed + "the signed release is built for linux-aarch64, not for linux-x86_64"},
        {"tandlet 0.4.0 linux-x86_64", "v0.4.0", "0.3.0",
         failed + "the manifest offers version v0.4.0, but the signed release is 0.4.0"},
        {"tandlet 0.3.0 linux-x86_64", "0.3.0", "0.3.0",
         failed + "the signed release 0.3.0 is not newer than the running 0.3.0"},
        {"tandlet 0.2.0 linux-x86_64", "0.2.0", "0.3.0",
         failed + "the signed release 0.2.0 is not newer than the running 0.3.0"},
        {"tandlet 0.4.0-rc.1 linux-x86_64", "0.4.0-rc.1", "0.4.0",
         failed + "the signed release 0.4.0-rc.1 is not newer than the running 0.4.0"},
    };
    for (const auto& c : cases) {
        // The platform is the same in every case, so the aarch64 row differs through its signed
        // comment alone.
        Status checked = check_release_comment(c.comment, c.offered, "linux-x86_64", c.running);
        if (c.error.empty()) {
            // The streamed error is evaluated only when the expectation fails, so it is not read
            // from a successful status.
            EXPECT_TRUE(checked) << c.comment << ": " << checked.error();
            continue;
        }
        ASSERT_FALSE(checked) << c.comment;
        EXPECT_EQ(checked.error(), c.error) << c.comment;
        EXPECT_EQ(checked.kind(), ErrorKind::Signature) << c.comment;
    }
}

}  // namespace
