/*
 * Checks the layout of a binary property list in two passes over the raw bytes. The first reads
 * the trailer and the offset table and records where each container's references lie, keeping
 * every range inside the object area. The second walks from the top object with an explicit stack,
 * refusing cycles, deep nesting and too large an expansion. The second pass relies on the first
 * having checked the ranges, so it reads references without further bounds tests.
 */
#include "foundation/BinaryPlistCheck.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/Utf8.hpp"

namespace foundation::detail {
namespace {

// Reads n bytes, most significant first: 01 02 gives 258. n must be at most 8, or the leading
// bytes are shifted out.
uint64_t readBigEndian(const unsigned char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

struct ObjectInfo {
    uint64_t refsBegin { 0 };  // byte offset of the first reference
    uint64_t refCount { 0 };   // 0 for scalars
};

}  // namespace

std::string checkBinaryPlistShape(const std::string& bytes, BinaryPlistLimits limits) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint64_t size = bytes.size();
    // Header and trailer need 40 bytes together; this also keeps the later size - 32 from wrapping
    // below zero.
    if (size < 8 + 32 || std::memcmp(data, "bplist00", 8) != 0)
        return "not a binary property list";
    const unsigned char* trailer = data + size - 32;
    const uint64_t offsetSize = trailer[6];
    const uint64_t refSize = trailer[7];
    const uint64_t count = readBigEndian(trailer + 8, 8);
    const uint64_t top = readBigEndian(trailer + 16, 8);
    const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
        return "bad integer sizes";
    // The order matters: tableOffset is compared with size - 32 before the subtraction that could
    // wrap. Dividing by offsetSize avoids an overflowing product, and the bound on count also
    // limits the vectors allocated below.
    if (count == 0 || top >= count || tableOffset < 8 || tableOffset > size - 32 || count > (size - 32 - tableOffset) / offsetSize)
        return "bad object table";

    std::vector<ObjectInfo> objects(count);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t offset = readBigEndian(data + tableOffset + i * offsetSize, offsetSize);
        if (offset < 8 || offset >= tableOffset)
            return "an object lies outside the object area";
        unsigned char marker = data[offset];
        unsigned type = marker >> 4;
        // Arrays, sets and dictionaries hold references; other types keep refCount 0 and count as
        // leaves.
        if (type != 0xA && type != 0xC && type != 0xD)
            continue;
        uint64_t n = marker & 0x0f;
        uint64_t pos = offset + 1;
        // A low nibble of 15 means that the length follows as an integer object of 1, 2, 4 or 8
        // bytes.
        if (n == 0x0f) {
            if (pos >= tableOffset)
                return "a truncated length";
            unsigned char intMarker = data[pos];
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0f) > 3)
                return "a bad length";
            uint64_t intSize = uint64_t(1) << (intMarker & 0x0f);
            if (pos + 1 + intSize > tableOffset)
                return "a truncated length";
            n = readBigEndian(data + pos + 1, intSize);
            pos += 1 + intSize;
        }
        // A dictionary stores a key and a value reference per entry, so 3 entries need 6. For a
        // huge n the doubling can wrap, which is why n itself is also compared with tableOffset.
        uint64_t refs = type == 0xD ? n * 2 : n;
        if (n > tableOffset || refs > (tableOffset - pos) / refSize)
            return "a container runs past the object area";
        objects[i] = { pos, refs };
    }

    // For 1000 input bytes the default is 68096 nodes.
    const size_t nodeLimit = limits.maxExpandedNodes ? limits.maxExpandedNodes
                                                     : static_cast<size_t>(std::min<uint64_t>(4'000'000, size * 64 + 4096));
    // Iterative depth-first walk: the expanded size and depth of every object, computed once.
    enum : uint8_t { Unvisited = 0, OnStack, Done };
    std::vector<uint8_t> state(count, Unvisited);
    std::vector<uint64_t> expanded(count, 0);
    std::vector<uint32_t> depth(count, 0);
    struct Frame {
        uint64_t object;
        uint64_t next;  // index of the next reference to visit
    };
    std::vector<Frame> stack;
    stack.push_back({ top, 0 });
    state[top] = OnStack;
    while (!stack.empty()) {
        // f and the stack's other elements may move on push_back, so f.next is advanced before the
        // push and f is not used after it.
        Frame& f = stack.back();
        const ObjectInfo& info = objects[f.object];
        if (f.next < info.refCount) {
            uint64_t child = readBigEndian(data + info.refsBegin + f.next * refSize, refSize);
            ++f.next;
            if (child >= count)
                return "a reference points outside the object table";
            // Still on the stack means the child is an ancestor, hence a cycle. A child that is
            // Done is merely shared and is not walked again.
            if (state[child] == OnStack)
                return "an object contains itself";
            if (state[child] == Unvisited) {
                if (objects[child].refCount == 0) {
                    state[child] = Done;
                    expanded[child] = 1;
                    depth[child] = 0;
                } else {
                    // The stack holds the open containers including the top one, so a limit of 128
                    // admits 128 nested containers. Empty containers are treated as leaves above
                    // and do not count.
                    if (stack.size() >= static_cast<size_t>(limits.maxDepth))
                        return "containers are nested too deeply";
                    state[child] = OnStack;
                    stack.push_back({ child, 0 });
                }
            }
            continue;
        }
        // All children are done: sum up.
        uint64_t total = 1;
        uint32_t d = 0;
        for (uint64_t k = 0; k < info.refCount; ++k) {
            uint64_t child = readBigEndian(data + info.refsBegin + k * refSize, refSize);
            // Shared children count once per reference: ten references to a child of 100 nodes
            // give 1001. Testing after each addition stops the sum early.
            total += expanded[child];
            d = std::max(d, depth[child] + 1);
            if (total > nodeLimit)
                return "the property list expands to too many objects";
        }
        expanded[f.object] = total;
        depth[f.object] = d;
        state[f.object] = Done;
        stack.pop_back();
    }
    return {};
}

// With no NUL, find() returns npos and the whole text is kept. The cut comes first, so bytes after
// a NUL are not examined.
std::string plistSafeString(const std::string& text) {
    return utf8::replaceMalformed(std::string_view(text).substr(0, text.find('\0')));
}

}  // namespace foundation::detail
