// A release manifest as the update server may send it, read the way an update check reads
// it: the version against the running one, then this platform's build and its signature.
// Every failure is a text; versions compare as an order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "updater/config.h"
#include "updater/manifest.h"
#include "updater/minisign.h"

using namespace tandlet;
using namespace tandlet::updater;

namespace {

void check_order(const SemVer& a, const SemVer& b) {
    const int ab = compare_semver(a, b), ba = compare_semver(b, a);
    fuzz::check((ab > 0) == (ba < 0) && (ab == 0) == (ba == 0), "versions compare as an order");
    fuzz::check(compare_semver(a, a) == 0, "a version equals itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const UpdaterConfig config = embedded_config();
    static const SemVer current = *parse_semver(config.current_version);
    const std::string_view text = fuzz::text_of(data, size);

    // The whole input as a version text too: the manifest hands its version over as it is.
    if (auto version = parse_semver(text)) check_order(*version, current);

    auto manifest = parse_manifest(text);
    if (!manifest) {
        fuzz::check(!manifest.error().empty(), "a described refusal");
        return 0;
    }
    check_order(manifest->semver, current);
    auto artefact = platform_artefact(*manifest, config.platform_key);
    if (!artefact) return 0;
    fuzz::check(!artefact->url.empty() && !artefact->signature.empty(), "a complete artefact");
    auto signature = parse_signature(artefact->signature);
    if (!signature)
        fuzz::check(signature.error().starts_with("Signature verification failed"),
                    "a signature fault reads as one", signature.error());
    return 0;
}
