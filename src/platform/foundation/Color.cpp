/*
 * Turns hex text into a colour by narrowing a range past white space and one leading '#', then
 * widening three digits to six so that one reading step serves every accepted length.
 */
#include "foundation/Color.hpp"

#include <cctype>

namespace foundation {

std::optional<Color> colorFromHexString(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (begin < end && text[begin] == '#')
        ++begin;
    std::string digits = text.substr(begin, end - begin);
    // Comes before the stoi calls, which throw when no digit leads. Empty text passes this loop
    // and is refused by its length.
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    if (digits.size() == 3) {
        std::string expanded;
        for (char c : digits)
            expanded += std::string(2, c);
        digits = expanded;
    } else if (digits.size() != 6 && digits.size() != 8) {
        return std::nullopt;
    }
    // "abc" has become "aabbcc" here: component(0) reads "aa", 170, and gives 170 / 255 = 0.667.
    auto component = [&](size_t i) { return std::stoi(digits.substr(i * 2, 2), nullptr, 16) / 255.0; };
    Color c { component(0), component(1), component(2), 1.0 };
    if (digits.size() == 8)
        c.a = component(3);
    return c;
}

}  // namespace foundation
