#pragma once
// Error values (domain, code, message, underlying error) and a result type that carries either a
// value or an Error. Failures travel as values; nothing here throws.
#include <cassert>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace foundation {

struct Error {
    std::string domain;
    long code { 0 };
    std::string message;  // the localized description shown to the user
    std::shared_ptr<const Error> underlying;
    std::map<std::string, std::string> userInfo;

    Error() = default;
    Error(std::string domain, long code, std::string message)
        : domain(std::move(domain)), code(code), message(std::move(message)) {}
    Error withUnderlying(Error inner) const;
    // "message (domain code): underlying..." for logs.
    std::string description() const;
};

inline constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";
// An error in the POSIX domain for errno, with strerror as its message.
Error posixError(int errnum, const std::string& context = {});

struct Ok {};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_storage(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_storage.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { assert(ok()); return std::get<0>(m_storage); }
    const T& value() const& { assert(ok()); return std::get<0>(m_storage); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(m_storage)); }
    const Error& error() const { assert(!ok()); return std::get<1>(m_storage); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_storage;
};

using Status = Result<Ok>;
inline Status success() { return Ok {}; }

}  // namespace foundation

// Propagates an Error out of the current function: `auto v = TRY(read());`.
#define MNT_TRY(expr)                                   \
    ({                                                  \
        auto _mnt_result = (expr);                      \
        if (!_mnt_result.ok())                          \
            return _mnt_result.error();                 \
        std::move(_mnt_result).value();                 \
    })
