// The bounded JSON reader against the parser it wraps: the same verdict, except that it also
// refuses NUL bytes and nesting past the limit, and what it reads survives a round trip.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/json_reader.h"
#include "fuzz_support.h"

using namespace tandlet;

namespace {

// Levels of arrays and objects; the reader has bounded them, so recursion is fine here.
std::size_t depth_of(const Json& value) {
    std::size_t deepest = 0;
    if (value.is_structured())
        for (const auto& item : value) deepest = std::max(deepest, depth_of(item));
    return value.is_structured() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    auto ordered = read_json(text);
    auto sorted = read_sorted_json(text);
    fuzz::check(ordered.ok() == sorted.ok(), "both readers agree", text);
    const bool has_nul = text.find('\0') != std::string_view::npos;
    const bool parser_accepts = Json::accept(text);

    if (!ordered.ok()) {
        const std::string& error = ordered.error();
        fuzz::check(error == sorted.error(), "both readers give the same error", error);
        fuzz::check(!error.starts_with("[json.exception"), "no exception tag", error);
        // Refusing what the parser accepts needs a reason of our own.
        if (parser_accepts)
            fuzz::check(has_nul || error.find("nested deeper than") != std::string::npos,
                        "refused only for a NUL byte or depth", error);
        return 0;
    }
    fuzz::check(parser_accepts && !has_nul, "accepted text is JSON without NUL bytes", text);
    fuzz::check(depth_of(*ordered) <= kMaxJsonDepth, "depth within the limit", text);
    fuzz::check(*ordered == Json::parse(text), "the same value as the parser's", text);
    fuzz::check(*sorted == SortedJson::parse(text), "the same sorted value", text);
    const std::string again = ordered->dump();
    auto reread = read_json(again);
    fuzz::check(reread.ok() && *reread == *ordered, "a written value reads back", again);
    return 0;
}
