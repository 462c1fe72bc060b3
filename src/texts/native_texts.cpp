/*
 * Chooses between two constant text tables. The user's setting and the system's language tag are
 * first resolved to a language, which then selects the table returned by reference.
 */
#include "texts/native_texts.h"

#include <cctype>

#include "native_texts_table.h"  // generated from frontend/src/texts/native.json

namespace tandlet::texts {

namespace {

// The cast keeps tolower defined for negative char values. "ZH-tw" matches, while "z" fails the
// length check before its second character is read.
bool begins_with_zh(std::string_view tag) {
    return tag.size() >= 2 && std::tolower(static_cast<unsigned char>(tag[0])) == 'z' &&
           std::tolower(static_cast<unsigned char>(tag[1])) == 'h';
}

constexpr NativeTexts kEnglish = generated::native_texts_en();
constexpr NativeTexts kChinese = generated::native_texts_zh();

}  // namespace

TextLanguage resolve_text_language(settings::AppLanguage setting,
                                   std::string_view system_language) {
    switch (setting) {
        case settings::AppLanguage::Zh:
            return TextLanguage::Zh;
        case settings::AppLanguage::En:
            return TextLanguage::En;
        case settings::AppLanguage::System:
            break;
    }
    // An empty tag therefore gives English.
    return begins_with_zh(system_language) ? TextLanguage::Zh : TextLanguage::En;
}

const NativeTexts& native_texts(TextLanguage language) {
    return language == TextLanguage::Zh ? kChinese : kEnglish;
}

}  // namespace tandlet::texts
