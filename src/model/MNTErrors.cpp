/*
 * Builds an error from a text: the code is chosen by an exact match on the text as passed in,
 * before capitalisation.
 */
#include "model/MNTErrors.hpp"

#include <cctype>

namespace {
std::string capitalizeWords(const std::string& text) {
    std::string out = text;
    bool wordStart = true;
    for (char& c : out) {
        // A negative char passed to the character functions would be undefined behaviour.
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isspace(u)) {
            wordStart = true;
            continue;
        }
        // Only whitespace starts a new word, and later letters are lowered: "no WiFi" becomes "No
        // Wifi".
        c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = false;
    }
    return out;
}
}  // namespace

foundation::Error MNTErrorWithText(const std::string& text) {
    long code = text == "The internet connection appears to be offline." ? 100 : 0;
    return foundation::Error("com.company", code, capitalizeWords(text));
}
