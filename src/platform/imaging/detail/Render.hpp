#pragma once
// Internals of the render pipeline: tiles of planar premultiplied float RGBA, per-thread scratch
// tiles, the per-render plan (shared nodes, regions, inputs rendered whole) and the worker pool.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/Geometry.hpp"
#include "imaging/Image.hpp"

namespace imaging::detail {

struct IRect {
    int x { 0 }, y { 0 }, w { 0 }, h { 0 };
    bool empty() const { return w <= 0 || h <= 0; }
    int maxX() const { return x + w; }
    int maxY() const { return y + h; }
    foundation::Rect rect() const { return foundation::Rect::make(x, y, w, h); }
    IRect expanded(int n) const { return { x - n, y - n, w + 2 * n, h + 2 * n }; }
    bool operator==(const IRect&) const = default;
};

IRect intersect(const IRect& a, const IRect& b);
// The smallest integer rectangle holding r, limited to a sane range (infinite rects clip to it).
IRect coverRect(const foundation::Rect& r);
// The integer rectangle of the pixels whose centres lie inside r.
IRect centersInside(const foundation::Rect& r);

// A w x h block of pixels at (x, y) in an image's plane, one plane a component, rows bottom-up.
struct Tile {
    int x { 0 }, y { 0 }, w { 0 }, h { 0 };
    float* p[4] { nullptr, nullptr, nullptr, nullptr };

    IRect rect() const { return { x, y, w, h }; }
    size_t count() const { return static_cast<size_t>(w) * static_cast<size_t>(h); }
    float* row(int c, int j) const { return p[c] + static_cast<size_t>(j) * static_cast<size_t>(w); }
    void clear() const;
    // Clears every pixel outside the rectangle (in the plane's coordinates).
    void clearOutside(const IRect& keep) const;
};

// A tile with storage from the thread's scratch pool; returns it on destruction.
class ScratchTile {
public:
    ScratchTile(int x, int y, int w, int h);
    explicit ScratchTile(const IRect& r) : ScratchTile(r.x, r.y, r.w, r.h) {}
    ~ScratchTile();
    ScratchTile(const ScratchTile&) = delete;
    ScratchTile& operator=(const ScratchTile&) = delete;
    Tile tile;

    struct Storage {
        std::unique_ptr<float[]> data;
        size_t capacity { 0 };
    };

private:
    Storage m_storage;
};

// An input rendered whole before the tiles.
struct Planes {
    IRect rect;
    std::vector<float> data;
    const float* plane(int c) const { return data.data() + static_cast<size_t>(c) * rect.w * rect.h; }
    float* plane(int c) { return data.data() + static_cast<size_t>(c) * rect.w * rect.h; }
};

struct Plan {
    std::unordered_map<const Image*, int> parents;
    std::unordered_map<const Image*, foundation::Rect> regions;
    std::unordered_map<const Image*, std::shared_ptr<Planes>> materialized;
    std::vector<const Image*> order;  // parents before their inputs
};

class RenderState {
public:
    explicit RenderState(const Plan& plan) : m_plan(plan) {}
    // Fills the tile with the image: transparent outside its extent, from a whole rendering or
    // the tile memo when there is one.
    void renderInput(const ImagePtr& image, Tile& tile);
    const Planes* materialized(const Image* image) const;
    void clearMemo() { m_memo.clear(); }

private:
    struct MemoEntry {
        const Image* image;
        IRect rect;
        std::unique_ptr<ScratchTile> copy;
    };
    const Plan& m_plan;
    std::vector<MemoEntry> m_memo;
};

// Copies a region out of whole planes (transparent outside them).
void copyFromPlanes(const Planes& planes, Tile& tile);

// Runs fn(0 .. count-1) on up to threads threads, the caller included.
void parallelFor(int count, int threads, const std::function<void(int)>& fn);
int hardwareThreads();

// Plans the render of region of image: parents, regions, and inputs rendered whole.
std::unique_ptr<Plan> makePlan(const ImagePtr& image, const foundation::Rect& region, int threads, int tileW, int tileH);
// Renders area of image through the plan in tiles; sink gets each finished tile (from several
// threads at once).
void renderTiles(const Plan& plan, const ImagePtr& image, const IRect& area, int threads, int tileW, int tileH,
                 const std::function<void(const Tile&)>& sink, bool evenRows);

// Bilinear sample of planes at (fx, fy) in the planes' pixel index space (pixel centres at
// integers); taps outside are transparent.
inline void sampleBilinear(const float* const* planes, int w, int h, float fx, float fy, float out[4]) {
    float flx = std::floor(fx), fly = std::floor(fy);
    int ix = static_cast<int>(flx), iy = static_cast<int>(fly);
    float wx = fx - flx, wy = fy - fly;
    if (ix >= 0 && iy >= 0 && ix + 1 < w && iy + 1 < h) {
        size_t i00 = static_cast<size_t>(iy) * w + ix, i10 = i00 + 1, i01 = i00 + w, i11 = i01 + 1;
        float w00 = (1 - wx) * (1 - wy), w10 = wx * (1 - wy), w01 = (1 - wx) * wy, w11 = wx * wy;
        for (int c = 0; c < 4; ++c) {
            const float* p = planes[c];
            out[c] = p[i00] * w00 + p[i10] * w10 + p[i01] * w01 + p[i11] * w11;
        }
        return;
    }
    out[0] = out[1] = out[2] = out[3] = 0;
    if (ix + 1 < 0 || iy + 1 < 0 || ix >= w || iy >= h)
        return;
    const int xs[2] = { ix, ix + 1 }, ys[2] = { iy, iy + 1 };
    const float wxs[2] = { 1 - wx, wx }, wys[2] = { 1 - wy, wy };
    for (int b = 0; b < 2; ++b) {
        if (ys[b] < 0 || ys[b] >= h)
            continue;
        for (int a = 0; a < 2; ++a) {
            if (xs[a] < 0 || xs[a] >= w)
                continue;
            size_t i = static_cast<size_t>(ys[b]) * w + xs[a];
            float wt = wxs[a] * wys[b];
            for (int c = 0; c < 4; ++c)
                out[c] += planes[c][i] * wt;
        }
    }
}

// Nearest sample (the pixel containing the point), transparent outside.
inline void sampleNearest(const float* const* planes, int w, int h, float px, float py, float out[4]) {
    int ix = static_cast<int>(std::floor(px)), iy = static_cast<int>(std::floor(py));
    if (ix < 0 || iy < 0 || ix >= w || iy >= h) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    size_t i = static_cast<size_t>(iy) * w + ix;
    for (int c = 0; c < 4; ++c)
        out[c] = planes[c][i];
}

// Straight colour from premultiplied (0 where alpha is 0).
inline float unpremultiplyFactor(float a) { return a > 1e-7f ? 1.0f / a : 0.0f; }

}  // namespace imaging::detail
