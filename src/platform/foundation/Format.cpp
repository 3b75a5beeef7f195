/*
 * Formats printf-style text into a std::string, switching the calling thread to the C locale
 * during the call; both variadic functions forward to formatV.
 */
#include "foundation/Format.hpp"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace foundation {

namespace {
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}
}

std::string formatV(const char* fmt, va_list args) {
    locale_t previous = uselocale(cLocale());
    va_list copy;
    // vsnprintf uses up the list it reads, so the first pass gets a copy and args stays usable for
    // the second.
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        // n leaves out the terminating zero: 255 characters fit the small buffer, 256 need this
        // one, with 257 bytes.
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, args);
        out.assign(big.data(), static_cast<size_t>(n));
    }
    uselocale(previous);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = formatV(fmt, args);
    va_end(args);
    return s;
}

}  // namespace foundation

std::string NRVStringWithFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = foundation::formatV(fmt, args);
    va_end(args);
    return s;
}
