/*
 * Draws random strings and UUIDs from one engine shared by the whole process, seeded on first use
 * and guarded by one mutex.
 */
#include "model/MNTIdentifiers.hpp"

#include <mutex>
#include <random>

#include "foundation/Format.hpp"

namespace {
// Hands the held lock back through the parameter; the caller must keep it alive for as long as it
// draws from the engine.
std::mt19937_64& generator(std::unique_lock<std::mutex>& lock) {
    static std::mutex mutex;
    static std::mt19937_64 engine { std::random_device {}() ^ (static_cast<uint64_t>(std::random_device {}()) << 32) };
    lock = std::unique_lock(mutex);
    return engine;
}
}  // namespace

std::string MNTRandomString(int length) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::unique_lock<std::mutex> lock;
    auto& engine = generator(lock);
    // The array holds 62 characters and a terminating zero, so sizeof is 63 and the highest index,
    // which is inclusive, is 61.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
    std::string out;
    // A zero or negative length gives an empty string.
    for (int i = 0; i < length; ++i)
        out.push_back(kAlphabet[pick(engine)]);
    return out;
}

std::string MNTGloballyUniqueString() {
    std::unique_lock<std::mutex> lock;
    auto& engine = generator(lock);
    uint64_t hi = engine(), lo = engine();
    hi = (hi & ~0xf000ull) | 0x4000ull;                    // version 4
    lo = (lo & 0x3fffffffffffffffull) | 0x8000000000000000ull;  // variant 1
    // The groups have 8, 4, 4, 4 and 12 hex digits: the first three come from hi, the last two
    // from lo.
    return foundation::format("%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(hi >> 32),
        static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
        static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xffffffffffffull));
}
