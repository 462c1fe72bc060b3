// The settings file as the disk may leave it: the read either fails with one of its own texts
// and leaves the file alone, or gives settings within their ranges; a repair writes a file that
// reads back to the same settings and needs no second repair.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "settings/settings_file.h"

using namespace tandlet;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), text.size());
}

bool within_ranges(const settings::AppSettings& s) {
    auto in = [](std::uint32_t v, std::uint32_t low, std::uint32_t high) {
        return v >= low && v <= high;
    };
    return in(s.focus_minutes, 1, 180) && in(s.short_break_minutes, 1, 60) &&
           in(s.long_break_minutes, 1, 120) && in(s.long_break_interval, 1, 12) &&
           in(s.pet_speed, 0, 100) && in(s.pet_opacity, 20, 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path path = fuzz::fresh_dir("settings") / "settings.json";
    const std::string_view text = fuzz::text_of(data, size);
    put(path, text);

    auto first = settings::read_settings_unlocked(path);
    const std::string after = slurp(path);
    if (!first.ok()) {
        const std::string& error = first.error();
        const std::string parse = "Failed to parse settings " + path.string() + ": ";
        const std::string read = "Failed to read settings " + path.string() + ": ";
        fuzz::check(error.starts_with(parse) || error.starts_with(read), "a read's own text",
                    error);
        fuzz::check(after == text, "a failed read leaves the file as it was", error);
        return 0;
    }
    fuzz::check(within_ranges(*first), "normalised settings", text);
    if (after == text) return 0;

    auto second = settings::read_settings_unlocked(path);
    fuzz::check(second.ok(), "a repaired file reads", second.ok() ? "" : second.error());
    fuzz::check(*second == *first, "the repaired file gives the same settings", after);
    fuzz::check(slurp(path) == after, "a repaired file needs no second repair", after);
    return 0;
}
