#pragma once
// The six windows of the application, as data both backends build from.
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tandlet::app {

const std::vector<platform::WindowSpec>& window_table();
std::optional<platform::WindowSpec> window_spec(const std::string& label);

}  // namespace tandlet::app
