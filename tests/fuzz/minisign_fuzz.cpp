// minisign signature and public-key texts, raw or in Base64: reading never fails other than
// with a text, and a signature that was not made with the release key never verifies.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "updater/config.h"
#include "updater/minisign.h"

using namespace tandlet;
using namespace tandlet::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const PublicKey release_key = *parse_public_key(embedded_config().public_key);
    const std::string_view text = fuzz::text_of(data, size);

    if (auto key = parse_public_key(text)) {
        fuzz::check(key_id_text(key->key_id).size() == 16, "a key id of eight bytes");
    } else {
        fuzz::check(!key.error().empty(), "a described refusal");
    }

    auto signature = parse_signature(text);
    if (!signature) {
        fuzz::check(signature.error().starts_with("Signature verification failed"),
                    "a signature fault reads as one", signature.error());
        return 0;
    }
    Prehash prehash;
    prehash.update(text.data(), text.size());
    Status verified = verify_prehashed(release_key, *signature, prehash.finish());
    fuzz::check(!verified.ok(), "only the release key's signatures verify");
    fuzz::check(verified.error().starts_with("Signature verification failed"),
                "a verification failure reads as one", verified.error());
    return 0;
}
