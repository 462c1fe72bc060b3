#pragma once
// Whole numbers in driver requests. A JSON number is taken as a value of an integer type only
// when it is whole and inside that type's range. Integers are read as the parser stored them
// (signed or unsigned 64-bit), never through a double, so every 64-bit value keeps its digits.
#include <cmath>
#include <concepts>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "common/json.h"
#include "common/json_field.h"
#include "common/result.h"

namespace tandlet::headless {

// Why a JSON value is not a value of the wanted integer type.
enum class WholeNumberFault { NotANumber, NotWhole, BelowRange, AboveRange };

template <std::integral T>
std::variant<T, WholeNumberFault> whole_number(const Json& value) {
    if (value.is_number_integer()) {
        const auto n = field_value<T>(value);
        if (n) return *n;
        const bool negative = !value.is_number_unsigned() && value.get<int64_t>() < 0;
        return negative ? WholeNumberFault::BelowRange : WholeNumberFault::AboveRange;
    }
    if (value.is_number_float()) {
        // Written with a fraction or an exponent ("3.0", "1e3"), or beyond 64 bits: the parser
        // kept the nearest double. Beyond 2^53 that may not be the number written, so only
        // integers written as such reach the far ends of the 64-bit types.
        const double n = value.get<double>();
        if (!(n == std::floor(n))) return WholeNumberFault::NotWhole;
        // Every bound is a power of two, so the comparisons are exact.
        const double exact = std::ldexp(1.0, std::numeric_limits<double>::digits);
        const double top = std::ldexp(1.0, std::numeric_limits<T>::digits);
        const double bottom = std::is_signed_v<T> ? -top : 0.0;
        if (n < bottom || n < -exact) return WholeNumberFault::BelowRange;
        if (n >= top || n > exact) return WholeNumberFault::AboveRange;
        return T(n);
    }
    return WholeNumberFault::NotANumber;
}

// A request field of an integer type, refused with the driver's texts for the field's name:
// "must be a number", "must not be negative" (below an unsigned type's range) and "must be an
// integer" (a fraction, or beyond the type's range).
template <std::integral T>
Result<T> whole_number_field(const Json& value, std::string_view name) {
    const auto n = whole_number<T>(value);
    if (const T* whole = std::get_if<T>(&n)) return *whole;
    switch (std::get<WholeNumberFault>(n)) {
        case WholeNumberFault::NotANumber:
            return fail(ErrorKind::InvalidArgument,
                        fmt::format("field `{}` must be a number", name));
        case WholeNumberFault::BelowRange:
            if (std::is_unsigned_v<T>)
                return fail(ErrorKind::InvalidArgument,
                            fmt::format("field `{}` must not be negative", name));
            break;
        default:
            break;
    }
    return fail(ErrorKind::InvalidArgument, fmt::format("field `{}` must be an integer", name));
}

}  // namespace tandlet::headless
