#pragma once
// minisign signatures checked with libsodium: the Ed25519 signature of the file's BLAKE2b-512
// digest ("ED"), then the global signature that binds the trusted comment to it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandlet::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// Reads a public key given as the Base64 of its two-line file, or as the file's text itself.
Result<PublicKey> parse_public_key(std::string_view text);

// Reads a signature given as the Base64 of its four-line file, or as the file's text itself.
Result<Signature> parse_signature(std::string_view text);

// Key id as minisign prints it (upper-case hex, most significant byte first).
std::string key_id_text(const KeyId& id);

// Streams a file's BLAKE2b-512 digest, as the prehashed signature covers it.
class Prehash {
  public:
    Prehash();
    void update(const void* data, std::size_t size);
    std::array<std::uint8_t, 64> finish();

  private:
    alignas(64) std::array<std::uint8_t, 384> state_{};
};

// Checks that `sig` was made with `key` and that its trusted comment is the one signed with it;
// needs no file, so it can run before a download. Failures start "Signature verification failed".
Status verify_trusted_comment(const PublicKey& key, const Signature& sig);

// Checks `sig` over a file whose digest is `digest` against `key`, its trusted comment
// included; every failure's text starts with "Signature verification failed".
Status verify_prehashed(const PublicKey& key, const Signature& sig,
                        const std::array<std::uint8_t, 64>& digest);

}  // namespace tandlet::updater
