// minisign signature and public-key texts, raw or in Base64: reading never fails other than
// with a text, and a signature that was not made with the release key never verifies. The
// trusted comment, read as a release ("tandlet <version> <platform>"), is either exactly the
// three words it was read from or refused as a signature fault, and only a newer version on
// the platform asked for passes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "updater/config.h"
#include "updater/minisign.h"
#include "updater/release_comment.h"

using namespace tandlet;
using namespace tandlet::updater;

namespace {

void read_as_release(std::string_view comment) {
    auto release = parse_release_comment(comment);
    if (!release) {
        fuzz::check(release.error() ==
                        "Signature verification failed: the signed comment does not name a "
                        "Tandlet release and platform",
                    "a comment that is no release reads as a signature fault", release.error());
        return;
    }
    fuzz::check("tandlet " + release->version + " " + release->platform == comment,
                "a release comment is exactly its three words", comment);
    Status offered = check_release_comment(comment, release->version, release->platform, "0.3.0");
    if (!offered)
        fuzz::check(
            offered.error().starts_with("Signature verification failed: the signed release " +
                                        release->version + " is not newer than the running 0.3.0"),
            "the comment's own version and platform fail only as not newer", offered.error());
    Status elsewhere =
        check_release_comment(comment, release->version, release->platform + "x", "0.0.0-0");
    fuzz::check(!elsewhere.ok(), "another platform's release never passes", comment);
    Status other_version =
        check_release_comment(comment, release->version + "1", release->platform, "0.0.0-0");
    fuzz::check(!other_version.ok(), "another version's release never passes", comment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const PublicKey release_key = *parse_public_key(embedded_config().public_key);
    const std::string_view text = fuzz::text_of(data, size);

    if (auto key = parse_public_key(text)) {
        fuzz::check(key_id_text(key->key_id).size() == 16, "a key id of eight bytes");
    } else {
        fuzz::check(!key.error().empty(), "a described refusal");
    }

    // The whole input as a comment, so the search need not build a signature around it.
    read_as_release(text);

    auto signature = parse_signature(text);
    if (!signature) {
        fuzz::check(signature.error().starts_with("Signature verification failed"),
                    "a signature fault reads as one", signature.error());
        return 0;
    }
    read_as_release(signature->trusted_comment);
    Status vouched = verify_trusted_comment(release_key, *signature);
    fuzz::check(!vouched.ok(), "only the release key's comments verify");
    fuzz::check(vouched.error().starts_with("Signature verification failed"),
                "a comment's failure reads as one", vouched.error());
    Prehash prehash;
    prehash.update(text.data(), text.size());
    Status verified = verify_prehashed(release_key, *signature, prehash.finish());
    fuzz::check(!verified.ok(), "only the release key's signatures verify");
    fuzz::check(verified.error().starts_with("Signature verification failed"),
                "a verification failure reads as one", verified.error());
    return 0;
}
