#pragma once
#include <nlohmann/json.hpp>

namespace tandlet {
// Command results and event payloads keep their members in declaration order.
using Json = nlohmann::ordered_json;
// Stored files keep their keys in ascending order.
using SortedJson = nlohmann::json;
}  // namespace tandlet
