#pragma once
// Errors are values across the command boundary: a result carries either a value or an error,
// whose text reaches the page unchanged and whose kind lets code tell failures apart without
// reading the text.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tandlet {

// What sort of failure an error is. `Failed` is the kind of an error nobody classified.
enum class ErrorKind {
    Failed,
    InvalidArgument,  // the caller's input is malformed or out of range
    NotFound,         // what was asked for does not exist
    Unavailable,      // a part of the program or system cannot serve the request now
    Refused,          // the request is understood but not allowed here
    Io,               // reading or writing a file or the database failed
    Corrupt,          // stored or received data does not have the expected shape
    Network,          // a transfer failed or timed out
    Signature,        // a signature or key did not verify
};

// The kind's name, for logs and test messages.
constexpr const char* to_string(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Failed:
            return "failed";
        case ErrorKind::InvalidArgument:
            return "invalid argument";
        case ErrorKind::NotFound:
            return "not found";
        case ErrorKind::Unavailable:
            return "unavailable";
        case ErrorKind::Refused:
            return "refused";
        case ErrorKind::Io:
            return "I/O";
        case ErrorKind::Corrupt:
            return "corrupt";
        case ErrorKind::Network:
            return "network";
        case ErrorKind::Signature:
            return "signature";
    }
    return "failed";
}

struct Error {
    std::string text;
    ErrorKind kind = ErrorKind::Failed;
};

inline Error fail(std::string text) {
    return Error{std::move(text)};
}

inline Error fail(ErrorKind kind, std::string text) {
    return Error{std::move(text), kind};
}

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                                !std::is_same_v<std::decay_t<U>, T> &&
                                                !std::is_same_v<std::decay_t<U>, Error> &&
                                                !std::is_same_v<std::decay_t<U>, Result>>>
    Result(U&& value) : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    const std::string& error() const { return std::get<1>(v_).text; }
    ErrorKind kind() const { return std::get<1>(v_).kind; }
    Error take_error() && { return std::get<1>(std::move(v_)); }

  private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_.text; }
    ErrorKind kind() const { return error_.kind; }
    Error take_error() && { return std::move(error_); }

  private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

// Prefixes an error's text ("Failed to x: " + cause), the shape every error message takes;
// the kind stays the cause's.
template <class T>
Result<T> with_context(Result<T> r, const std::string& prefix) {
    if (r.ok()) return r;
    return Error{prefix + r.error(), r.kind()};
}

inline Error with_context(Error error, const std::string& prefix) {
    error.text.insert(0, prefix);
    return error;
}

namespace detail {
template <class T>
T take_value(Result<T>&& r) {
    return std::move(r).value();
}
inline void take_value(Result<void>&&) {}
}  // namespace detail

}  // namespace tandlet

// TRY(expr): the value of the Result `expr`, or, when it failed, returns its error from the
// enclosing function (whose Result type takes any error). `TRY(with_context(expr, "..."))`
// prefixes the error on the way out. A GCC/Clang statement expression; the counter keeps
// nested uses from shadowing one another.
#define TANDLET_TRY_NAME_(n) TANDLET_TRY_NAME2_(n)
#define TANDLET_TRY_NAME2_(n) tandlet_try_result_##n
#define TANDLET_TRY_(name, ...)                              \
    __extension__({                                          \
        auto&& name = (__VA_ARGS__);                         \
        if (!name.ok()) return std::move(name).take_error(); \
        ::tandlet::detail::take_value(std::move(name));      \
    })
#define TRY(...) TANDLET_TRY_(TANDLET_TRY_NAME_(__COUNTER__), __VA_ARGS__)
