#pragma once
// Text helpers that name the preview cache's files.
#include <optional>
#include <string>

// The MD5 digest of the text's bytes up to the first zero byte, as 32 upper-case hexadecimal
// digits; none for an empty text.
std::optional<std::string> ZOWMD5String(const std::string& text);
// The part after the last "."; the whole text without one; empty when it ends with ".".
std::string ZOWSuffix(const std::string& text);
// The part before the first "."; the whole text without one.
std::string ZOWPureStringWithoutSuffix(const std::string& text);
// ZOWPureStringWithoutSuffix(text) + "." + suffix; none (and a log line) for an empty suffix.
std::optional<std::string> ZOWGenerateStringWithSuffix(const std::string& text, const std::string& suffix);
// The name of the cache file of an address: its MD5 digits, then "." and the extension of the
// last component of the address's path when that is 1 to 10 letters or digits. Nothing else of
// the address reaches the name, so no address can name a file outside the folder.
std::string ZOWCacheFileName(const std::string& urlText);
