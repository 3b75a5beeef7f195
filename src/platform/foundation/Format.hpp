#pragma once
// printf-style formatting that always uses the C locale, so numbers in texts, file names and
// queries never pick up a user's decimal comma.
#include <cstdarg>
#include <string>

namespace foundation {

std::string formatV(const char* format, va_list args);
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace foundation

// The app-wide short form of string formatting.
std::string NRVStringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
