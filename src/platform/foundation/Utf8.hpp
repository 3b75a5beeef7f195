#pragma once
// The one UTF-8 codec: decoding to code points, encoding, validation, repair of malformed input
// and moving over text by whole characters. A sequence is well formed when it is the shortest
// form of a code point up to U+10FFFF that is not a surrogate; anything else is malformed one
// byte at a time, so repair replaces (or drops) each such byte on its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace foundation::utf8 {

constexpr char32_t kReplacementCharacter = 0xFFFD;

inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

struct Decoded {
    char32_t codePoint;  // U+FFFD when malformed
    size_t length;       // bytes taken: 1 when malformed
    bool valid;
};

// The sequence starting at byte offset i (i < s.size()).
Decoded decodeAt(std::string_view s, size_t i);

// Every code point; each malformed byte gives U+FFFD.
std::u32string decode(std::string_view s);

// A code point that is a surrogate or past U+10FFFF is written as U+FFFD.
void append(std::string& out, char32_t codePoint);
std::string encode(char32_t codePoint);
std::string encode(std::u32string_view codePoints);

bool isValid(std::string_view s);
// Each malformed byte replaced by U+FFFD.
std::string replaceMalformed(std::string_view s);
// Each malformed byte left out (text typed or pasted from outside).
std::string dropMalformed(std::string_view s);

// Byte offsets stay on character boundaries (a character starts at any byte that is not a
// continuation byte).
inline size_t next(std::string_view s, size_t i) {
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

inline size_t previous(std::string_view s, size_t i) {
    if (i == 0)
        return 0;
    i = i < s.size() ? i : s.size();
    --i;
    while (i > 0 && isContinuation(static_cast<unsigned char>(s[i])))
        --i;
    return i;
}

// Characters in the text.
inline size_t length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += !isContinuation(c);
    return n;
}

// Byte offset of the n-th character (clamped to the end).
inline size_t offsetOf(std::string_view s, size_t n) {
    size_t i = 0;
    while (n-- > 0 && i < s.size())
        i = next(s, i);
    return i;
}

}  // namespace foundation::utf8
