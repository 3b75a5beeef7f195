#pragma once
// Keyed-archive support shared by the model classes: reading number objects and strings that may
// be none. The classes are registered with the archive's allow-list in MNTClipRegistry.hpp.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "foundation/KeyedArchive.hpp"
#include "model/MNTBaseObject.hpp"

namespace mntarchive {

// Number objects: the value under key, 0 / NO when the key is absent; another kind fails the
// whole decode. Floats are read as 32-bit floats widened to double.
bool decodeBoolNumber(foundation::KeyedUnarchiver& coder, const std::string& key);
int32_t decodeInt32Number(foundation::KeyedUnarchiver& coder, const std::string& key);
double decodeFloatNumber(foundation::KeyedUnarchiver& coder, const std::string& key);
double decodeDoubleNumber(foundation::KeyedUnarchiver& coder, const std::string& key);
// The value decodeFloatNumber reads back for v: what a double number read as a float is written
// as, so that writing, reading and writing again gives the same bytes.
inline double asReadBack(double v) { return static_cast<double>(foundation::archivedFloat(v)); }

// A string object, or "" when absent; an empty string is written as none.
std::string decodeString(foundation::KeyedUnarchiver& coder, const std::string& key);
inline std::optional<std::string> stringOrNone(const std::string& value) {
    if (value.empty())
        return std::nullopt;
    return value;
}

// The factory of class T: made without defaults, then filled from the archive.
template <class T>
foundation::ArchivablePtr decode(foundation::KeyedUnarchiver& coder) {
    std::shared_ptr<T> object;
    if constexpr (std::is_constructible_v<T, MNTDecoding>)
        object = std::make_shared<T>(MNTDecoding {});
    else
        object = std::make_shared<T>();
    object->initWithCoder(coder);
    if (coder.hasFailed())
        return nullptr;
    return object;
}

}  // namespace mntarchive
