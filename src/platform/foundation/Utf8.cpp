/*
 * Converts between UTF-8 bytes and code points around one strict decoder, decodeAt, which the
 * decoding, validation and repair loops share. Each loop advances by the length it returns, which
 * is at least 1 even for malformed input, so every walk ends. Both encode forms go through append,
 * which substitutes invalid code points itself.
 */
#include "foundation/Utf8.hpp"

namespace foundation::utf8 {

namespace {

// Bytes in the sequence a lead byte starts; 0 for a byte that starts none.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// Indexed by sequence length; a smaller value is an overlong form. C0 80 decodes to 0, below 0x80
// for length 2, so it is rejected.
constexpr char32_t kSmallestOfLength[] = { 0, 0, 0x80, 0x800, 0x10000 };

bool isScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

template <class Malformed>
std::string repair(std::string_view s, Malformed&& onMalformed) {
    std::string out;
    // Only a starting size: replacing turns one malformed byte into three, so the result can
    // outgrow it.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            out += s[i++];
            continue;
        }
        Decoded d = decodeAt(s, i);
        if (d.valid)
            out.append(s.data() + i, d.length);
        else
            onMalformed(out);
        i += d.length;
    }
    return out;
}

}  // namespace

Decoded decodeAt(std::string_view s, size_t i) {
    constexpr Decoded malformed { kReplacementCharacter, 1, false };
    unsigned char lead = static_cast<unsigned char>(s[i]);
    size_t length = sequenceLength(lead);
    if (length == 1)
        return { lead, 1, true };
    // The size check keeps the s[i + k] reads below inside the text when a sequence is cut off at
    // its end.
    if (length == 0 || i + length > s.size())
        return malformed;
    // The mask keeps the lead byte's payload bits, 0x0F for length 3: E2 82 AC gives 2, then 0x82,
    // then 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is consumed here, so the byte that broke the sequence is decoded
        // afresh: E2 41 42 gives U+FFFD, A, B.
        if (!isContinuation(c))
            return malformed;
        value = (value << 6) | (c & 0x3F);
    }
    if (value < kSmallestOfLength[length] || !isScalarValue(value))
        return malformed;
    return { value, length, true };
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        Decoded d = decodeAt(s, i);
        out += d.codePoint;
        i += d.length;
    }
    return out;
}

void append(std::string& out, char32_t c) {
    // Must come before the branches, since the last one relies on c being at most 0x10FFFF.
    if (!isScalarValue(c))
        c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encode(char32_t codePoint) {
    std::string out;
    append(out, codePoint);
    return out;
}

std::string encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints)
        append(out, c);
    return out;
}

bool isValid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        Decoded d = decodeAt(s, i);
        // The flag decides, not the code point: a properly encoded U+FFFD in the text is valid.
        if (!d.valid)
            return false;
        i += d.length;
    }
    return true;
}

std::string replaceMalformed(std::string_view s) {
    return repair(s, [](std::string& out) { append(out, kReplacementCharacter); });
}

std::string dropMalformed(std::string_view s) {
    return repair(s, [](std::string&) {});
}

}  // namespace foundation::utf8
