/*
 * Reads numbers and strings from an archive, with a default for an absent key. The number readers
 * share one helper, which returns none both for an absent key and for a value of another kind, but
 * fails the decode for the second. A returned 0 or false is therefore meaningful only once
 * coder.hasFailed() has been checked.
 */
#include "model/MNTArchiving.hpp"

namespace mntarchive {

namespace {
// The number under key, or none when absent (after failing the decode on another kind).
std::optional<foundation::ArchiveValue> number(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = coder.decodeValue(key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isNumber()) {
        coder.failWrongKind(key);
        return std::nullopt;
    }
    return value;
}
}  // namespace

bool decodeBoolNumber(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = number(coder, key);
    return value ? value->boolValue() : false;
}

int32_t decodeInt32Number(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = number(coder, key);
    return value ? static_cast<int32_t>(value->integerValue()) : 0;
}

double decodeFloatNumber(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = number(coder, key);
    // The round trip through 32 bits shows in the result: a stored 0.1 comes back as about
    // 0.10000000149.
    return value ? asReadBack(value->realValue()) : 0.0;
}

double decodeDoubleNumber(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = number(coder, key);
    return value ? value->realValue() : 0.0;
}

std::string decodeString(foundation::KeyedUnarchiver& coder, const std::string& key) {
    return coder.decodeString(key).value_or(std::string());
}

}  // namespace mntarchive
