#include "av/PixelBuffer.hpp"

#include <algorithm>
#include <cstring>

namespace av {
namespace {
constexpr size_t kAlign = 64;
constexpr int64_t kMaxPixels = int64_t(16384) * 16384;
size_t alignUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
}  // namespace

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

std::shared_ptr<PixelBuffer> PixelBuffer::create(PixelFormat format, int width, int height) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels || format == PixelFormat::None)
        return nullptr;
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
        auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
        uint8_t y = clamp(16 + 0.257 * r + 0.504 * g + 0.098 * b);
        uint8_t cb = clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b);
        uint8_t cr = clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b);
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

PixelBufferPtr PixelBufferPool::makeBuffer() {
    std::unique_ptr<PixelBuffer> buffer;
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            buffer = std::move(m_idle.back());
            m_idle.pop_back();
        }
    }
    if (!buffer) {
        auto fresh = PixelBuffer::create(m_format, m_width, m_height);
        if (!fresh)
            return nullptr;
        buffer = std::make_unique<PixelBuffer>(*fresh);
    }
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
