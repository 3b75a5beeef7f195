#pragma once
// Pixel buffers: bi-planar 4:2:0 ('420v', NV12 layout) for decoded sources and encoder input, and
// 32-bit BGRA or RGBA (premultiplied) for rendered frames. Rows are 64-byte aligned. Pools recycle
// buffers of one format and size.
//
// A 4:2:0 buffer carries its Y'CbCr encoding (matrix and range): a decoded source keeps its own,
// so it is read as it was written; a new buffer is BT.709 video range, the form movies are
// written in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Error.hpp"

namespace av {

enum class PixelFormat {
    None = 0,
    YUV420BiPlanarVideoRange,  // '420v': Y plane, then interleaved CbCr at half size
    BGRA32,
    RGBA32,
};

const char* pixelFormatName(PixelFormat format);

enum class YCbCrMatrix { BT601 = 1, BT709 };

struct YCbCrEncoding {
    YCbCrMatrix matrix { YCbCrMatrix::BT709 };
    // Full swing (0..255, as '420f' and JPEG-style sources) instead of video range (luma 16..235,
    // chroma 16..240).
    bool fullRange { false };
    bool operator==(const YCbCrEncoding&) const = default;
};

// The factors of an encoding: Y' = lumaOffset + lumaScale * (kr R + kg G + kb B), and
// Cb = 128 + chromaScale * (B - Y) / (2 (1 - kb)), Cr = 128 + chromaScale * (R - Y) / (2 (1 - kr))
// with R, G, B and Y in 0..1.
struct YCbCrFactors {
    float lumaOffset;
    float lumaScale;
    float chromaScale;
    float kr, kg, kb;
};
YCbCrFactors ycbcrFactors(const YCbCrEncoding& encoding);

// RGB (components 0..1) from Y'CbCr codes, not clamped.
struct YCbCrDecoder {
    explicit YCbCrDecoder(const YCbCrEncoding& encoding);
    float lumaOffset, lumaScale;  // y = (Y - lumaOffset) * lumaScale
    float crToR, cbToG, crToG, cbToB;  // per chroma code away from 128
};
// Y'CbCr codes (not rounded or clamped) from RGB components 0..1.
struct YCbCrEncoder {
    explicit YCbCrEncoder(const YCbCrEncoding& encoding);
    float lumaOffset, lumaR, lumaG, lumaB;
    float cbR, cbG, cbB, crR, crG, crB;
};

namespace detail {
// Pixel memory: a megabyte or more is mapped from the system and given back when freed, so the
// hundreds of frames an export passes through do not stay resident in the allocator's heap.
void* allocatePixels(size_t bytes);
void freePixels(void* p, size_t bytes);
template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(allocatePixels(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { freePixels(p, n * sizeof(T)); }
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};
}  // namespace detail

class PixelBuffer {
public:
    // nullptr, with the reason when asked, when the format is not set or the size is not positive
    // or beyond the pixel limit (foundation::checkPixelSize).
    static std::shared_ptr<PixelBuffer> create(PixelFormat format, int width, int height, foundation::Error* reason = nullptr);

    PixelFormat format() const { return m_format; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int planeCount() const { return static_cast<int>(m_planes.size()); }
    uint8_t* plane(int index) { return m_storage.data() + m_planes[static_cast<size_t>(index)].offset; }
    const uint8_t* plane(int index) const { return m_storage.data() + m_planes[static_cast<size_t>(index)].offset; }
    size_t stride(int index) const { return m_planes[static_cast<size_t>(index)].stride; }
    int planeWidth(int index) const { return m_planes[static_cast<size_t>(index)].width; }
    int planeHeight(int index) const { return m_planes[static_cast<size_t>(index)].height; }
    size_t byteSize() const { return m_storage.size(); }
    // Fills every pixel with one colour (components 0..255; for '420v', converted with the
    // buffer's encoding).
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // The Y'CbCr encoding of a '420v' buffer's values.
    const YCbCrEncoding& ycbcrEncoding() const { return m_encoding; }
    void setYCbCrEncoding(const YCbCrEncoding& encoding) { m_encoding = encoding; }

private:
    struct Plane {
        size_t offset;
        size_t stride;
        int width;
        int height;
    };
    PixelFormat m_format { PixelFormat::None };
    int m_width { 0 };
    int m_height { 0 };
    std::vector<Plane> m_planes;
    std::vector<uint8_t, detail::PixelAllocator<uint8_t>> m_storage;
    YCbCrEncoding m_encoding;
};

using PixelBufferPtr = std::shared_ptr<PixelBuffer>;

class PixelBufferPool : public std::enable_shared_from_this<PixelBufferPool> {
public:
    static std::shared_ptr<PixelBufferPool> create(PixelFormat format, int width, int height, size_t maxIdle = 8);
    // A buffer from the pool (or a new one); it returns to the pool when its last reference goes.
    PixelBufferPtr makeBuffer();
    PixelFormat format() const { return m_format; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    PixelFormat m_format { PixelFormat::None };
    int m_width { 0 };
    int m_height { 0 };
    size_t m_maxIdle { 8 };
    std::mutex m_mutex;
    std::vector<std::unique_ptr<PixelBuffer>> m_idle;
};

using PixelBufferPoolPtr = std::shared_ptr<PixelBufferPool>;

// Conversions by libswscale, each '420v' side read or written with its own encoding, scaling when
// the sizes differ (bilinear); between two '420v' encodings of one size, a direct Y'CbCr mapping.
// False when a format is not supported.
bool convertPixelBuffer(const PixelBuffer& src, PixelBuffer& dst);
// A new buffer (from the pool when given) in the format and size; null on failure.
PixelBufferPtr convertedPixelBuffer(const PixelBuffer& src, PixelFormat format, int width, int height,
                                    const PixelBufferPoolPtr& pool = nullptr);

}  // namespace av
