#pragma once
// Moving over UTF-8 text by whole characters (byte offsets stay on character boundaries).
#include <string>

namespace ui::utf8 {

inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

inline size_t next(const std::string& s, size_t i) {
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

inline size_t previous(const std::string& s, size_t i) {
    if (i == 0)
        return 0;
    i = std::min(i, s.size());
    --i;
    while (i > 0 && isContinuation(static_cast<unsigned char>(s[i])))
        --i;
    return i;
}

inline size_t length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += !isContinuation(c);
    return n;
}

// Byte offset of the n-th character (clamped to the end).
inline size_t offsetOf(const std::string& s, size_t n) {
    size_t i = 0;
    while (n-- > 0 && i < s.size())
        i = next(s, i);
    return i;
}

// Drops bytes that do not form valid UTF-8 (text typed or pasted from outside).
std::string sanitize(const std::string& s);

}  // namespace ui::utf8
