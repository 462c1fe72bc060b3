// Request lines as `tandlet-headless` reads them from standard input, one per line, on a
// driver started afresh for each input: every line answers with its event lines and one
// result line, all of them JSON, and the driver goes on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/json_reader.h"
#include "fuzz_support.h"

using namespace tandlet;

namespace {

void check_answer(const std::vector<std::string>& out, const std::string& line) {
    fuzz::check(!out.empty(), "an answer for every line", line);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto value = read_json(out[i]);
        fuzz::check(value.ok() && value->is_object(), "answer lines are JSON objects", out[i]);
        const bool last = i + 1 == out.size();
        const bool result = value->size() == 1 && (value->contains("ok") || value->contains("err"));
        fuzz::check(last == result, "event lines first, then one result line", out[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text_of(data, size);
    auto driver = fuzz::started_driver();
    std::size_t start = 0;
    while (start < input.size() && !driver->exit_code()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string line(input.substr(start, end - start));
        start = end + 1;
        // Blank lines are skipped, as the program does.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (auto request = read_json(line); request && fuzz::asks_for_long_work(*request)) continue;
        check_answer(driver->handle_line(line), line);
    }
    return 0;
}
