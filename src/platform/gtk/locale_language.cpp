/*
 * Turns a C locale name into a language tag by cutting the codeset and replacing underscores with
 * hyphens.
 */
#include "platform/gtk/locale_language.h"

#include <clocale>

namespace tandlet::platform::gtk {

std::string language_tag_of_locale(const char* locale) {
    std::string_view name = locale ? locale : "";
    if (name.empty() || name == "C" || name == "POSIX") return "en-US";
    // Without a dot, find gives npos and the whole name is kept: "pt_BR" becomes "pt-BR".
    std::string tag(name.substr(0, name.find('.')));
    for (char& c : tag)
        if (c == '_') c = '-';
    return tag;
}

std::string process_language_tag() {
    // A null second argument reads the locale without changing it.
    return language_tag_of_locale(std::setlocale(LC_CTYPE, nullptr));
}

}  // namespace tandlet::platform::gtk
