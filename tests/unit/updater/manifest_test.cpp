/*
 * Runs the manifest parser on one good manifest, from which a platform's entry is then looked up,
 * and on five bodies that must all be refused with the same fixed message.
 */
#include "updater/manifest.h"

#include <gtest/gtest.h>

#include <string>

using namespace tandlet;
using namespace tandlet::updater;

namespace {

const std::string kManifest =
    R"({"version":"0.4.0","notes":"Faster pets.","pub_date":"2025-03-07T09:30:12Z",)"
    R"("platforms":{"linux-x86_64":{"url":"https://releases.example/t","signature":"c2ln"}}})";

TEST(UpdateManifest, ReadsVersionNotesAndPlatforms) {
    auto manifest = parse_manifest(kManifest);
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_EQ(manifest->version, "0.4.0");
    EXPECT_EQ(manifest->notes, "Faster pets.");
    auto artefact = platform_artefact(*manifest, "linux-x86_64");
    ASSERT_TRUE(artefact.ok()) << artefact.error();
    EXPECT_EQ(artefact->signature, "c2ln");
}

// Whatever is wrong with the text, the failure keeps the words the update window classifies
// by ("manifest", "JSON") and quotes nothing from the server that could mislead it.
TEST(UpdateManifest, TextThatIsNotOneShallowJsonObjectIsInvalid) {
    // The brackets balance, 5000 opened and 5000 closed, so the text is well-formed JSON and only
    // its depth gives a reason to refuse it.
    const std::string deep_notes = R"({"version":"0.4.0","notes":)" + std::string(5000, '[') +
                                   std::string(5000, ']') + R"(,"platforms":{}})";
    // The explicit length 20 keeps the leading zero byte and the 19 characters after it. Without
    // it the string would end at the zero byte, and the body would be the valid manifest again.
    for (const std::string& body : {kManifest + std::string("\0{\"version\":\"9.0.0\"}", 20),
                                    kManifest + std::string(3, '\0'), deep_notes,
                                    std::string("[\"signature platform\"]"), std::string()}) {
        auto manifest = parse_manifest(body);
        ASSERT_FALSE(manifest.ok());
        EXPECT_EQ(manifest.error(), "The update manifest is not a valid JSON object");
    }
}

}  // namespace
