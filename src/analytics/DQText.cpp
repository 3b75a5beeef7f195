#include "analytics/DQText.hpp"

#include "foundation/Utf8.hpp"

namespace {

// The Unicode White_Space property: the characters the platform trims as white space and line
// breaks.
bool isWhitespaceOrLineBreak(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isSpaceAt(std::string_view text, std::size_t offset, std::size_t& length) {
    auto decoded = foundation::utf8::decodeAt(text, offset);
    length = decoded.length;
    return decoded.valid && isWhitespaceOrLineBreak(decoded.codePoint);
}

}  // namespace

std::string dqTrimmedWhitespaceAndLineBreaks(const std::string& text) {
    std::size_t begin = 0;
    std::size_t length = 0;
    while (begin < text.size() && isSpaceAt(text, begin, length))
        begin += length;
    std::size_t end = text.size();
    while (end > begin) {
        // A malformed byte decodes alone, so stepping back by lead bytes and checking that the
        // sequence ends where we stand never splits a character.
        std::size_t start = foundation::utf8::previous(text, end);
        if (start < begin || !isSpaceAt(text, start, length) || start + length != end)
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}
