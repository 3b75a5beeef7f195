// Picture decoding (PNG, JPEG with EXIF) on arbitrary bytes: an error or a picture, never a crash
// and never an allocation beyond the limits.
#include <cstddef>
#include <cstdint>

#include "draw/Image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    draw::DecodeLimits limits;
    limits.maxPixels = 4'000'000;
    limits.maxSide = 8192;
    auto image = draw::decodeImage(data, size, limits);
    if (image.ok()) {
        // Touch the pixels and encode them again.
        (void)(*image)->pixelAt(0, 0);
        (void)draw::encodePNG(**image);
    }
    return 0;
}
