#pragma once
// A structural check of binary property-list bytes made before they are handed to libplist,
// whose parser recurses once per nesting level and copies an object once per reference: deep
// nesting would overflow the stack, and containers shared by many references would multiply
// into billions of nodes. The check walks the object table without recursion.
#include <cstddef>
#include <string>

namespace foundation::detail {

struct BinaryPlistLimits {
    int maxDepth { 128 };            // containers inside one another
    size_t maxExpandedNodes { 0 };   // 0: 64 nodes per input byte plus 4096, at most 4 million
};

// Empty when the bytes look like a binary property list within the limits; otherwise why not.
std::string checkBinaryPlistShape(const std::string& bytes, BinaryPlistLimits limits = {});

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD,
// cut at the first NUL: what a property-list string can hold, so the written bytes read back
// as written.
std::string plistSafeString(const std::string& text);

}  // namespace foundation::detail
