#pragma once
// The one way this program reads JSON text it did not write itself: request lines, page
// messages, the settings file, the update manifest. Every reader goes through here so that
// each of them refuses the same texts.
#include <cstddef>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace tandlet {

// Arrays and objects nested deeper than this are refused. Far beyond any real message, and
// shallow enough that copying, comparing and printing a value, which recurse once per level,
// stay well within any thread's stack.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Reads text that must hold exactly one JSON value, with white space around it at most.
// Every byte counts: a NUL byte is an ordinary (and invalid) character, so nothing after the
// value is ever dropped. The error (of kind Corrupt) is a description such as "parse error at
// line 3, column 7: ...", naming where the text went wrong.
Result<Json> read_json(std::string_view text);
// The same, for values kept with sorted keys (stored files).
Result<SortedJson> read_sorted_json(std::string_view text);

}  // namespace tandlet
