#pragma once
// Error values made from a user-visible text.
#include <string>

#include "foundation/Error.hpp"

// Domain "com.company"; code 100 for the offline text, else 0; the message is the text with
// every word capitalised, as the app shows its texts.
foundation::Error MNTErrorWithText(const std::string& text);
