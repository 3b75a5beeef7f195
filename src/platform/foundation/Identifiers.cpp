/*
 * Makes random identifiers and texts from two sources: UUIDs read std::random_device directly,
 * while bounded numbers and alphanumeric texts draw from a generator kept per thread.
 */
#include "foundation/Identifiers.hpp"

#include <cstdint>
#include <random>
#include <unistd.h>

#include "foundation/Format.hpp"

namespace foundation {
namespace {

std::mt19937_64& generator() {
    // Each thread seeds its own generator on first use, so drawing needs no lock.
    thread_local std::mt19937_64 g = [] {
        std::random_device device;
        std::seed_seq seed { device(), device(), device(), device(), device(), device(), device(), device() };
        return std::mt19937_64(seed);
    }();
    return g;
}

}  // namespace

uint64_t randomUniform(uint64_t bound) {
    if (bound == 0)
        return 0;
    // The distribution includes both ends, hence bound - 1; for bound 0 that would wrap to the
    // largest uint64_t, which the check above prevents.
    return std::uniform_int_distribution<uint64_t>(0, bound - 1)(generator());
}

std::string makeUUIDString() {
    uint8_t b[16];
    std::random_device device;
    for (int i = 0; i < 16; i += 4) {
        uint32_t r = device();
        for (int k = 0; k < 4; ++k)
            b[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    // Sets the version and variant bits: 0xAB in b[6] becomes 0x4B, and 0xFF in b[8] becomes 0xBF.
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
    return format("%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7],
                  b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

std::string globallyUniqueString() {
    return makeUUIDString() + format("-%d", static_cast<int>(getpid()));
}

std::string randomAlphanumericString(size_t length) {
    static const std::string alphabet = kAlphanumericCharacters;
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        out += alphabet[randomUniform(alphabet.size())];
    return out;
}

}  // namespace foundation
