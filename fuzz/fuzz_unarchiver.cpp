// Feeds arbitrary bytes to the keyed unarchiver. A class that reads every kind of key is
// registered so that the inputs reach the typed decoders as well as the container checks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/KeyedArchive.hpp"

using namespace foundation;

namespace {

class Probe : public Archivable {
public:
    std::string className() const override { return "FuzzProbe"; }
    void encodeWithCoder(KeyedArchiver&) const override {}
};

ArchivablePtr decodeProbe(KeyedUnarchiver& c) {
    for (const char* key : { "a", "b", "c", "d" }) {
        c.decodeBool(key);
        c.decodeInt32(key);
        c.decodeInt64(key);
        c.decodeFloat(key);
        c.decodeDouble(key);
        c.decodeTime(key);
        c.decodeTimeRange(key);
        c.decodePoint(key);
        c.decodeSize(key);
        c.decodeRect(key);
        c.decodeString(key);
        c.decodeData(key);
        c.decodeColor(key);
        c.decodeObjects<Probe>(key);
        c.decodeObjectDictionary<Probe>(key);
        c.decodeValue(key);
        if (c.hasFailed())
            return nullptr;
    }
    return std::make_shared<Probe>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (registerArchivableClass("FuzzProbe", decodeProbe), true);
    (void)registered;
    auto result = KeyedUnarchiver::unarchiveObject(std::string(reinterpret_cast<const char*>(data), size));
    if (result.ok() && result.value()) {
        // Whatever decodes must archive again.
        (void)KeyedArchiver::archivedData(*result.value());
    }
    return 0;
}
