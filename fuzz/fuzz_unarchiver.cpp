// Feeds arbitrary bytes to the keyed unarchiver with the model's own classes registered (the
// project, its clips and catalogue items), so project files reach the model's decoders; a probe
// class that reads every kind of key reaches the typed decoders as well. The corpus holds real
// project files written by the model tests.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/KeyedArchive.hpp"
#include "model/MNTVideoProject.hpp"

using namespace foundation;

namespace {

class Probe : public Archivable {
public:
    std::string className() const override { return "FuzzProbe"; }
    void encodeWithCoder(KeyedArchiver&) const override {}
};

// Each key is read as one kind, so a well-formed input gets past every decoder.
ArchivablePtr decodeProbe(KeyedUnarchiver& c) {
    c.decodeBool("b");
    c.decodeInt32("i");
    c.decodeInt64("l");
    c.decodeFloat("f");
    c.decodeDouble("d");
    c.decodeTime("t");
    c.decodeTimeRange("r");
    c.decodePoint("p");
    c.decodeSize("s");
    c.decodeRect("R");
    c.decodeString("S");
    c.decodeData("D");
    c.decodeColor("c");
    c.decodeObjectOfClass<Probe>("o");
    c.decodeObjects<Probe>("L");
    c.decodeObjectDictionary<Probe>("M");
    c.decodeValue("v");
    return c.hasFailed() ? nullptr : std::make_shared<Probe>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (registerArchivableClass("FuzzProbe", decodeProbe), MNTVideoProject::registerArchivableClasses(), true);
    (void)registered;
    auto result = KeyedUnarchiver::unarchiveObject(std::string(reinterpret_cast<const char*>(data), size));
    if (result.ok() && result.value()) {
        // Whatever decodes must archive again.
        (void)KeyedArchiver::archivedData(*result.value());
    }
    return 0;
}
