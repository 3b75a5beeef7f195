#pragma once
// Archive round trips that report the coders' errors, and objects written key by key under any
// class name, to make archives as older or foreign writers would have made them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/KeyedArchive.hpp"

namespace archivetest {

// A value as it comes back from a float32 field.
inline double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

template <class T>
std::string archive(const T& object) {
    auto bytes = foundation::KeyedArchiver::archivedData(object);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().description());
    return bytes.ok() ? bytes.value() : std::string();
}

template <class T>
std::shared_ptr<T> unarchive(const std::string& bytes) {
    auto decoded = foundation::KeyedUnarchiver::unarchiveObjectOfClass<T>(bytes);
    EXPECT_TRUE(decoded.ok()) << (decoded.ok() ? "" : decoded.error().description());
    return decoded.ok() ? decoded.value() : nullptr;
}

template <class T>
std::shared_ptr<T> roundTrip(const T& object) {
    auto bytes = foundation::KeyedArchiver::archivedData(object);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().description());
    if (!bytes)
        return nullptr;
    return unarchive<T>(bytes.value());
}

class RawObject : public foundation::Archivable {
public:
    RawObject(std::string name, std::function<void(foundation::KeyedArchiver&)> write)
        : m_name(std::move(name)), m_write(std::move(write)) {}
    std::string className() const override { return m_name; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override { m_write(coder); }

private:
    std::string m_name;
    std::function<void(foundation::KeyedArchiver&)> m_write;
};

// Decodes, as a T, an archive written by `write` under `className`.
template <class T>
std::shared_ptr<T> decodeRaw(const std::string& className, std::function<void(foundation::KeyedArchiver&)> write) {
    RawObject raw(className, std::move(write));
    auto bytes = foundation::KeyedArchiver::archivedData(raw);
    EXPECT_TRUE(bytes.ok());
    if (!bytes)
        return nullptr;
    return unarchive<T>(bytes.value());
}

}  // namespace archivetest
