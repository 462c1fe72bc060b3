/*
 * Reads minisign keys and signatures and checks them with libsodium. Both parsers take the file
 * text or its Base64, split it into lines and cut the decoded binary line at fixed offsets into a
 * key id and key or signature bytes. Prehash turns a file into the digest that verify_prehashed
 * tests; that function then goes on to verify_trusted_comment, which can also run alone before
 * there is a file. Both checks compare key ids first, so that a wrong key gets its own message.
 */
#include "updater/minisign.h"

#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <sodium.h>

#include "common/base64.h"

namespace tandlet::updater {

namespace {

// Prehash builds libsodium's state inside its own 384-byte array, which keeps sodium.h out of the
// header. A larger state would write past that array, so the build stops instead.
static_assert(sizeof(crypto_generichash_state) <= 384, "Prehash state buffer too small");

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix: parse_signature cuts off exactly this much, and what
// remains must be byte for byte the text the global signature covers.
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
    // sodium_init returns 0 the first time, 1 when already started and -1 on failure. The static
    // local runs it once, even with several threads calling.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The file text itself, or decoded from Base64 when it does not start like one.
std::optional<std::string> file_text(std::string_view text) {
    if (text.substr(0, kUntrusted.size()) == kUntrusted) return std::string(text);
    auto decoded = base64_decode(text);
    if (!decoded) return std::nullopt;
    return std::string(decoded->begin(), decoded->end());
}

// Blank lines in the middle are kept, since the parsers go by line position, while a final newline
// adds no extra line. A carriage return before the newline is dropped, or it would end up in the
// trusted comment and break its signature.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string key_id_text(const KeyId& id) {
    std::string out;
    // The id is stored least significant byte first, hence the reverse walk: bytes 01 02 03 04 05
    // 06 07 08 print as 0807060504030201.
    for (auto it = id.rbegin(); it != id.rend(); ++it) out += fmt::format("{:02X}", *it);
    return out;
}

Result<PublicKey> parse_public_key(std::string_view text) {
    if (!sodium_ready())
        return fail(ErrorKind::Unavailable,
                    "Signature verification failed: libsodium did not start");
    auto file = file_text(text);
    if (!file) return fail(ErrorKind::Signature, "The updater's public key is not valid Base64");
    auto lines = lines_of(*file);
    if (lines.size() < 2 || lines[0].substr(0, kUntrusted.size()) != kUntrusted)
        return fail(ErrorKind::Signature, "The updater's public key is not a minisign public key");
    auto raw = base64_decode(lines[1]);
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key. The size test must stay ahead of the
    // indexing and the copies below.
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
        return fail(ErrorKind::Signature,
                    "The updater's public key is not an Ed25519 minisign public key");
    PublicKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

Result<Signature> parse_signature(std::string_view text) {
    auto file = file_text(text);
    if (!file)
        return fail(ErrorKind::Signature,
                    "Signature verification failed: the signature is not valid Base64");
    auto lines = lines_of(*file);
    if (lines.size() < 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
        lines[2].substr(0, kTrusted.size()) != kTrusted)
        return fail(ErrorKind::Signature,
                    "Signature verification failed: the signature is not a minisign signature");
    auto raw = base64_decode(lines[1]);
    // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
    if (!raw || raw->size() != 74)
        return fail(ErrorKind::Signature,
                    "Signature verification failed: the signature line is malformed");
    // A capital D marks a signature over the file's digest; "Ed" marks one over the file itself,
    // which verify_prehashed could not check because it is given only the digest.
    if ((*raw)[0] != 'E' || (*raw)[1] != 'D')
        return fail(ErrorKind::Signature,
                    "Signature verification failed: only prehashed (ED) minisign signatures are "
                    "accepted");
    auto global = base64_decode(lines[3]);
    if (!global || global->size() != 64)
        return fail(ErrorKind::Signature,
                    "Signature verification failed: the trusted comment's signature is malformed");
    Signature sig;
    std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
    std::memcpy(sig.signature.data(), raw->data() + 10, 64);
    sig.trusted_comment = lines[2].substr(kTrusted.size());
    std::memcpy(sig.global_signature.data(), global->data(), 64);
    return sig;
}

Prehash::Prehash() {
    (void)sodium_ready();
    // No key, and a 64-byte output; the length must match the array that finish fills.
    crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0,
                            64);
}

void Prehash::update(const void* data, std::size_t size) {
    crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                              static_cast<const unsigned char*>(data), size);
}

// Ends the stream: one Prehash yields one digest, and another file needs a new object.
std::array<std::uint8_t, 64> Prehash::finish() {
    std::array<std::uint8_t, 64> digest{};
    crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                             digest.data(), digest.size());
    return digest;
}

namespace {

Status check_key_id(const PublicKey& key, const Signature& sig) {
    // Matching ids prove nothing by themselves, as the id is just a label in the file. The Ed25519
    // check that follows is what decides.
    if (sig.key_id == key.key_id) return {};
    return fail(
        ErrorKind::Signature,
        fmt::format("Signature verification failed: signed with key {}, but the trusted key is {}",
                    key_id_text(sig.key_id), key_id_text(key.key_id)));
}

}  // namespace

Status verify_trusted_comment(const PublicKey& key, const Signature& sig) {
    if (!sodium_ready())
        return fail(ErrorKind::Unavailable,
                    "Signature verification failed: libsodium did not start");
    if (Status same_key = check_key_id(key, sig); !same_key) return same_key;
    // The global signature covers the 64 signature bytes followed by the comment text, so a
    // 30-byte comment makes a 94-byte message. A genuine comment moved over from another signature
    // fails, because the first 64 bytes differ.
    std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
    global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0)
        return fail(ErrorKind::Signature,
                    "Signature verification failed: the trusted comment was altered");
    return {};
}

Status verify_prehashed(const PublicKey& key, const Signature& sig,
                        const std::array<std::uint8_t, 64>& digest) {
    if (!sodium_ready())
        return fail(ErrorKind::Unavailable,
                    "Signature verification failed: libsodium did not start");
    if (Status same_key = check_key_id(key, sig); !same_key) return same_key;
    if (crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(),
                                    key.key.data()) != 0)
        return fail(ErrorKind::Signature,
                    "Signature verification failed: the package does not match its signature");
    // A matching file is not enough: the result is success only if the comment holds too.
    return verify_trusted_comment(key, sig);
}

}  // namespace tandlet::updater
