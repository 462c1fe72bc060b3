#pragma once
// Spinning the default GLib main context from a test, as the program's loop would run.
#include <chrono>
#include <functional>

namespace tandlet::desktop_test {

// Runs the main loop until `done` holds or the time runs out; true when `done` held.
bool spin_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace tandlet::desktop_test
