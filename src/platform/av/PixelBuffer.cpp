/*
 * Lays out planar and packed pixel buffers in one block of storage, fills them with a colour,
 * derives the Y'CbCr coefficients and recycles buffers through a pool. Creation checks the size
 * first, then adds planes one after another and allocates their total at the end. The encoder and
 * decoder constructors both start from the same factors, so the two directions stay consistent for
 * one encoding. A pooled buffer carries a deleter that hands it back under the pool's mutex, or
 * frees it when the pool is full or gone.
 */
#include "av/PixelBuffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/PixelLimits.hpp"

namespace av {
namespace {
constexpr size_t kAlign = 64;
// Rounds up to the next multiple of kAlign; the mask works only while kAlign is a power of two.
// For example 1920 stays 1920 and 1921 becomes 1984.
size_t alignUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
}  // namespace

namespace detail {
namespace {
constexpr size_t kMappedPixelBytes = size_t { 1 } << 20;
}  // namespace

void* allocatePixels(size_t bytes) {
    if (bytes < kMappedPixelBytes)
        return ::operator new(bytes);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

// The size alone decides how the memory is released, so it must be the same byte count that was
// given to allocatePixels, and both must test the same threshold.
void freePixels(void* p, size_t bytes) {
    if (!p)
        return;
    if (bytes < kMappedPixelBytes)
        ::operator delete(p);
    else
        munmap(p, bytes);
}
}  // namespace detail

const char* pixelFormatName(PixelFormat f) {
    switch (f) {
    case PixelFormat::YUV420BiPlanarVideoRange:
        return "420v";
    case PixelFormat::BGRA32:
        return "BGRA";
    case PixelFormat::RGBA32:
        return "RGBA";
    default:
        return "none";
    }
}

// Video range gives luma 219 steps above 16 and chroma 224 steps; full range gives both 255 steps
// from 0. kg is what remains of 1, so the three weights sum to 1 and white in video range is 16 +
// 219 = 235.
YCbCrFactors ycbcrFactors(const YCbCrEncoding& e) {
    const bool hd = e.matrix == YCbCrMatrix::BT709;
    const float kr = hd ? 0.2126f : 0.299f, kb = hd ? 0.0722f : 0.114f;
    if (e.fullRange)
        return { 0.0f, 255.0f, 255.0f, kr, 1.0f - kr - kb, kb };
    return { 16.0f, 219.0f, 224.0f, kr, 1.0f - kr - kb, kb };
}

YCbCrDecoder::YCbCrDecoder(const YCbCrEncoding& encoding) {
    YCbCrFactors f = ycbcrFactors(encoding);
    lumaOffset = f.lumaOffset;
    lumaScale = 1.0f / f.lumaScale;
    crToR = 2.0f * (1.0f - f.kr) / f.chromaScale;
    cbToB = 2.0f * (1.0f - f.kb) / f.chromaScale;
    // Green has no chroma channel of its own: solving Y = kr R + kg G + kb B for G turns the blue
    // and red differences into shares of -kb/kg and -kr/kg.
    cbToG = -cbToB * f.kb / f.kg;
    crToG = -crToR * f.kr / f.kg;
}

YCbCrEncoder::YCbCrEncoder(const YCbCrEncoding& encoding) {
    YCbCrFactors f = ycbcrFactors(encoding);
    lumaOffset = f.lumaOffset;
    lumaR = f.lumaScale * f.kr, lumaG = f.lumaScale * f.kg, lumaB = f.lumaScale * f.kb;
    // Cb = chromaScale * (B - Y) / (2 (1 - kb)), Y = kr R + kg G + kb B.
    float cb = f.chromaScale / (2.0f * (1.0f - f.kb)), cr = f.chromaScale / (2.0f * (1.0f - f.kr));
    cbR = -cb * f.kr, cbG = -cb * f.kg, cbB = cb * (1.0f - f.kb);
    crR = cr * (1.0f - f.kr), crG = -cr * f.kg, crB = -cr * f.kb;
}

std::shared_ptr<PixelBuffer> PixelBuffer::create(PixelFormat format, int width, int height, foundation::Error* reason) {
    auto size = foundation::checkPixelSize(width, height);
    if (!size || format == PixelFormat::None) {
        if (reason)
            *reason = size ? foundation::Error("pixels", 3, "The pixel format is not set") : size.error();
        return nullptr;
    }
    auto buffer = std::shared_ptr<PixelBuffer>(new PixelBuffer());
    buffer->m_format = format;
    buffer->m_width = width;
    buffer->m_height = height;
    size_t offset = 0;
    auto addPlane = [&](size_t rowBytes, int w, int h) {
        size_t stride = alignUp(rowBytes);
        buffer->m_planes.push_back({ offset, stride, w, h });
        offset += alignUp(stride * static_cast<size_t>(h));
    };
    if (format == PixelFormat::YUV420BiPlanarVideoRange) {
        // Chroma sizes round up so that an odd last column or row still has a sample: a 5x3
        // picture gets 3x2 chroma. Each chroma sample takes two bytes, Cb then Cr.
        int cw = (width + 1) / 2, ch = (height + 1) / 2;
        addPlane(static_cast<size_t>(width), width, height);
        addPlane(static_cast<size_t>(cw) * 2, cw, ch);
    } else {
        addPlane(static_cast<size_t>(width) * 4, width, height);
    }
    buffer->m_storage.assign(offset, 0);
    return buffer;
}

void PixelBuffer::fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (m_format == PixelFormat::YUV420BiPlanarVideoRange) {
        // The cast truncates, so adding 0.5 first rounds to the nearest code.
        auto clamp = [](float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
        const YCbCrEncoder e(m_encoding);
        const float R = r / 255.0f, G = g / 255.0f, B = b / 255.0f;
        uint8_t y = clamp(e.lumaOffset + e.lumaR * R + e.lumaG * G + e.lumaB * B);
        uint8_t cb = clamp(128.0f + e.cbR * R + e.cbG * G + e.cbB * B);
        uint8_t cr = clamp(128.0f + e.crR * R + e.crG * G + e.crB * B);
        for (int row = 0; row < m_height; ++row)
            std::memset(plane(0) + stride(0) * static_cast<size_t>(row), y, static_cast<size_t>(m_width));
        for (int row = 0; row < planeHeight(1); ++row) {
            uint8_t* p = plane(1) + stride(1) * static_cast<size_t>(row);
            for (int x = 0; x < planeWidth(1); ++x) {
                p[2 * x] = cb;
                p[2 * x + 1] = cr;
            }
        }
        return;
    }
    uint8_t px[4];
    if (m_format == PixelFormat::BGRA32) {
        px[0] = b, px[1] = g, px[2] = r, px[3] = a;
    } else {
        px[0] = r, px[1] = g, px[2] = b, px[3] = a;
    }
    for (int row = 0; row < m_height; ++row) {
        uint8_t* p = plane(0) + stride(0) * static_cast<size_t>(row);
        for (int x = 0; x < m_width; ++x)
            std::memcpy(p + 4 * x, px, 4);
    }
}

std::shared_ptr<PixelBufferPool> PixelBufferPool::create(PixelFormat format, int width, int height, size_t maxIdle) {
    auto pool = std::shared_ptr<PixelBufferPool>(new PixelBufferPool());
    pool->m_format = format;
    pool->m_width = width;
    pool->m_height = height;
    pool->m_maxIdle = maxIdle;
    return pool;
}

// The mutex covers just the idle list; a new buffer is allocated outside it. A recycled buffer
// still holds its former pixels, so callers must write what they need.
PixelBufferPtr PixelBufferPool::makeBuffer() {
    std::unique_ptr<PixelBuffer> buffer;
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            buffer = std::move(m_idle.back());
            m_idle.pop_back();
            // The last user may have set another encoding, so a recycled buffer starts from the
            // default one, as a new buffer does.
            buffer->setYCbCrEncoding({});
        }
    }
    if (!buffer) {
        auto fresh = PixelBuffer::create(m_format, m_width, m_height);
        if (!fresh)
            return nullptr;
        // A shared_ptr cannot give up its object, so the contents are moved into a buffer that can
        // take the pool's deleter.
        buffer = std::make_unique<PixelBuffer>(std::move(*fresh));
    }
    // The weak reference lets buffers outlive the pool, and keeps idle ones from holding it alive.
    std::weak_ptr<PixelBufferPool> weakPool = shared_from_this();
    return PixelBufferPtr(buffer.release(), [weakPool](PixelBuffer* b) {
        if (auto pool = weakPool.lock()) {
            std::lock_guard lock(pool->m_mutex);
            if (pool->m_idle.size() < pool->m_maxIdle) {
                pool->m_idle.emplace_back(b);
                return;
            }
        }
        delete b;
    });
}

}  // namespace av
