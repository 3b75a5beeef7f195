#pragma once
// Unique identifiers and random texts.
#include <cstddef>
#include <cstdint>
#include <string>

namespace foundation {

// A random (version 4) UUID in upper case: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string makeUUIDString();
// A fresh string unique to this call in this process and across processes (a UUID plus the
// process id), made of upper-case hex digits and '-'.
std::string globallyUniqueString();

inline constexpr const char* kAlphanumericCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// length characters, each drawn uniformly from kAlphanumericCharacters.
std::string randomAlphanumericString(size_t length);
// A uniformly drawn integer in [0, bound) (0 when bound is 0); thread-safe.
uint64_t randomUniform(uint64_t bound);

}  // namespace foundation
