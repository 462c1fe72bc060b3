#pragma once
// Doubles into the integer coordinates of the platform.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tandlet {

// Rounds halves away from zero. A value past the ends of the int32 range (geometry that the
// display server or a D-Bus peer made up) stops at them: converting it directly is undefined.
inline int32_t round_to_int32(double value) {
    if (std::isnan(value)) return 0;
    return int32_t(std::clamp(std::round(value), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

}  // namespace tandlet
