/*
 * Copies a string one UTF-8 sequence at a time, leaving out bytes whose lead and continuation
 * patterns do not fit together.
 */
#include "ui/Utf8.hpp"

namespace ui::utf8 {

std::string sanitize(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k)
            ok = isContinuation(static_cast<unsigned char>(s[i + k]));
        if (ok)
            out.append(s, i, n);
        // A failure skips one byte only, so a good character right after it survives.
        i += ok ? n : 1;
    }
    return out;
}

}  // namespace ui::utf8
