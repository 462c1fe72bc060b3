#include "common/json_reader.h"

#include <fmt/format.h>

namespace tandlet {

namespace {

// Stops the parse at the first container past the limit, before anything is built below it.
struct TooDeep {};

// nlohmann's message without its "[json.exception.parse_error.101] " tag.
std::string without_tag(std::string_view message) {
    if (message.starts_with("[json.exception.")) {
        if (auto end = message.find("] "); end != std::string_view::npos)
            message.remove_prefix(end + 2);
    }
    return std::string(message);
}

// A fault at a byte offset, worded and counted (lines and columns from 1) like the parser's.
std::string fault_at(std::string_view text, std::size_t offset, std::string_view what) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("parse error at line {}, column {}: {}", line, column, what);
}

// Offset of the first bracket that opens a container past `limit` levels. Only called once
// the parser has accepted the text up to that bracket, so strings are told apart reliably.
std::size_t first_too_deep(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return text.size();
}

template <class J>
Result<J> read(std::string_view text) {
    // The parser itself keeps no call stack per level; what is built from its result does, so
    // the depth is checked as the value is built.
    auto depth_guard = [](int depth, typename J::parse_event_t event, J&) {
        const bool opens =
            event == J::parse_event_t::object_start || event == J::parse_event_t::array_start;
        if (opens && std::size_t(depth) >= kMaxJsonDepth) throw TooDeep{};
        return true;
    };
    // The parser takes a NUL byte for the end of the text (a convenience for C strings), so
    // a value followed by a NUL and anything else would pass. A NUL is never valid in JSON
    // text: the first one is the fault unless the parser found an earlier one.
    const std::size_t nul = text.find('\0');
    try {
        J value = J::parse(text.begin(), text.end(), depth_guard, /*allow_exceptions=*/true,
                           /*ignore_comments=*/false);
        if (nul == std::string_view::npos) return value;
    } catch (const TooDeep&) {
        return fail(ErrorKind::Corrupt,
                    fault_at(text, first_too_deep(text, kMaxJsonDepth),
                             fmt::format("nested deeper than {} levels", kMaxJsonDepth)));
    } catch (const typename J::parse_error& e) {
        // The parser counts bytes from 1; its error lies before the NUL when at most `nul`.
        if (nul == std::string_view::npos || e.byte <= nul)
            return fail(ErrorKind::Corrupt, without_tag(e.what()));
    } catch (const typename J::exception& e) {
        // A number too large for a double: met before any NUL, where the parser stops.
        return fail(ErrorKind::Corrupt, without_tag(e.what()));
    }
    return fail(ErrorKind::Corrupt, fault_at(text, nul, "unexpected NUL byte"));
}

}  // namespace

Result<Json> read_json(std::string_view text) {
    return read<Json>(text);
}

Result<SortedJson> read_sorted_json(std::string_view text) {
    return read<SortedJson>(text);
}

}  // namespace tandlet
