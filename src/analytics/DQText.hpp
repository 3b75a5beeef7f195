#pragma once
// Text helpers of the analytics client, on code points.
#include <string>

// The text without Unicode white space and line breaks at either end. Bytes that are not
// well-formed UTF-8 count as text, never as space (a lone 0x85 byte stays).
std::string dqTrimmedWhitespaceAndLineBreaks(const std::string& text);
