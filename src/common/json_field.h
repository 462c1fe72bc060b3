#pragma once
// One field of a JSON object, read by the type rules that every reader of outside JSON shares:
// command arguments, the settings record and its extra keys, driver requests, kept rows and the
// update manifest. Only the wording of a refusal differs between them (each is part of what
// that reader answers), so a reader gets the fault and the value it found, and words it.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tandlet {

enum class FieldFault {
    None,
    Missing,     // no such key, or no object to look in
    WrongType,   // present, but of another JSON type (a fraction for an integer, say)
    OutOfRange,  // an integer outside the wanted type's range
};

template <class T, class J>
struct Field {
    std::optional<T> value;
    FieldFault fault = FieldFault::None;
    const J* found = nullptr;  // the value present, refused or not

    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    const T* operator->() const { return &*value; }
};

// The value at `key`, or null when `object` is not an object or has no such key.
template <class J>
const J* find_field(const J& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A JSON value as T: a string, a boolean, any number as a double, or, for an integer type, an
// integer written as one (no fraction or exponent) inside the type's range. Integers are read
// as the parser stored them, never through a double, so every 64-bit value keeps its digits.
template <class T, class J>
Field<T, J> field_value(const J& v) {
    Field<T, J> out{std::nullopt, FieldFault::WrongType, &v};
    auto take = [&out](T value) {
        out.value = std::move(value);
        out.fault = FieldFault::None;
    };
    if constexpr (std::same_as<T, std::string>) {
        if (v.is_string()) take(v.template get<std::string>());
    } else if constexpr (std::same_as<T, bool>) {
        if (v.is_boolean()) take(v.template get<bool>());
    } else if constexpr (std::same_as<T, double>) {
        if (v.is_number()) take(v.template get<double>());
    } else {
        static_assert(std::integral<T>, "a field is a string, a boolean, a double or an integer");
        if (v.is_number_unsigned()) {
            const auto n = v.template get<std::uint64_t>();
            if (std::in_range<T>(n))
                take(T(n));
            else
                out.fault = FieldFault::OutOfRange;
        } else if (v.is_number_integer()) {
            const auto n = v.template get<std::int64_t>();
            if (std::in_range<T>(n))
                take(T(n));
            else
                out.fault = FieldFault::OutOfRange;
        }
    }
    return out;
}

template <class T, class J>
Field<T, J> read_field(const J& object, const char* key) {
    const J* v = find_field(object, key);
    if (!v) return {std::nullopt, FieldFault::Missing, nullptr};
    return field_value<T>(*v);
}

}  // namespace tandlet
