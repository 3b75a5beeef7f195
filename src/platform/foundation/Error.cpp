/*
 * Builds error chains: an underlying error is attached to a copy, and description follows the
 * chain from the outermost error inwards.
 */
#include "foundation/Error.hpp"

#include <cstring>

namespace foundation {

Error Error::withUnderlying(Error inner) const {
    Error e = *this;
    e.underlying = std::make_shared<const Error>(std::move(inner));
    return e;
}

std::string Error::description() const {
    std::string s = message + " (" + domain + " " + std::to_string(code) + ")";
    if (underlying)
        s += ": " + underlying->description();
    return s;
}

Error posixError(int errnum, const std::string& context) {
    char buf[256];
    // The GNU form returns the text and may leave buf untouched, so only the returned pointer is
    // used.
    const char* text = strerror_r(errnum, buf, sizeof buf);
    std::string message = context.empty() ? std::string(text) : context + ": " + text;
    return Error(kPOSIXErrorDomain, errnum, message);
}

}  // namespace foundation
