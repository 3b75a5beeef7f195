#pragma once
// Random strings for identifiers.
#include <string>

// `length` characters drawn from letters and digits.
std::string MNTRandomString(int length);
// A string unique to this request in this process and across runs (a random UUID).
std::string MNTGloballyUniqueString();
