#pragma once
// The six windows of the application, as data both backends build from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tandlet::app {

const std::vector<platform::WindowSpec>& window_table();
std::optional<platform::WindowSpec> window_spec(const std::string& label);

// The platform facilities ("area:operation") a window's page may use: exactly what that
// page calls, so a page that goes wrong reaches nothing it does not need. A label that is
// not in the table is granted nothing.
const std::vector<std::string_view>& facility_grants(const std::string& label);
bool facility_granted(const std::string& label, std::string_view facility);

}  // namespace tandlet::app
