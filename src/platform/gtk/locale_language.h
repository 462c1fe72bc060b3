#pragma once
// The desktop's language as WebKitGTK hands it to the pages (navigator.language): the
// process's character-type locale, "zh_CN.UTF-8" read as "zh-CN", the C and POSIX locales
// (and no locale at all) as "en-US". The back end reads it the same way, so its "system"
// language always agrees with the pages'.
#include <string>
#include <string_view>

namespace tandlet::platform::gtk {

std::string language_tag_of_locale(const char* locale);

// The tag of this process's LC_CTYPE locale (set from the environment by gtk_init).
std::string process_language_tag();

}  // namespace tandlet::platform::gtk
