#pragma once
// What the fuzz targets share: checks that turn a broken promise into a crash libFuzzer keeps,
// a scratch folder for the files the code under test writes, and a started driver.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "driver.h"

namespace tandlet::fuzz {

// Stops the run with `what` and `detail` on standard error when `holds` is false.
void check(bool holds, std::string_view what, std::string_view detail = {});

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// This process's own folder, on the in-memory file system when there is one (a million runs
// would otherwise write a million files to the disk); removed when the run ends.
const std::filesystem::path& scratch_dir();

// An empty folder under the scratch folder, emptied again on every call.
std::filesystem::path fresh_dir(std::string_view name);

// Requests whose cost grows with a number they carry: a tick count, a heatmap's span of days.
// A large one is work asked for, not a fault, and would only slow the search down. Takes a
// driver request or a page request ({"cmd", "args"}).
bool asks_for_long_work(const Json& request);

// A started driver over empty configuration and data folders, like the program at its first
// start. Update checks go to a closed local port, so no run reaches the network.
std::unique_ptr<headless::Driver> started_driver();

}  // namespace tandlet::fuzz
