#pragma once
// Pixel buffers: bi-planar 4:2:0 video range ('420v', NV12 layout) for decoded sources, and 32-bit
// BGRA or RGBA (premultiplied) for rendered frames. Rows are 64-byte aligned. Pools recycle buffers
// of one format and size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace av {

enum class PixelFormat {
    None = 0,
    YUV420BiPlanarVideoRange,  // '420v': Y plane, then interleaved CbCr at half size
    BGRA32,
    RGBA32,
};

const char* pixelFormatName(PixelFormat format);

class PixelBuffer {
public:
    // nullptr when the size is not positive or the bytes would not fit (no unbounded allocation).
    static std::shared_ptr<PixelBuffer> create(PixelFormat format, int width, int height);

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
    // Fills every pixel with one colour (components 0..255; for '420v', the colour is converted
    // with BT.601 video-range coefficients).
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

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
    std::vector<uint8_t> m_storage;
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

// Conversions by libswscale (BT.601 video range for '420v'), scaling when the sizes differ
// (bilinear). False when a format is not supported.
bool convertPixelBuffer(const PixelBuffer& src, PixelBuffer& dst);
// A new buffer (from the pool when given) in the format and size; null on failure.
PixelBufferPtr convertedPixelBuffer(const PixelBuffer& src, PixelFormat format, int width, int height,
                                    const PixelBufferPoolPtr& pool = nullptr);

}  // namespace av
