/*
 * Renders a graph of images in tiles on several threads. makePlan walks the graph once, notes how
 * often each node is used and which region of it is needed, and renders some inputs whole.
 * renderTiles then cuts the wanted area into tiles, and each tile pulls its pixels down the graph
 * through RenderState::renderInput, which the nodes call again for their own inputs. Tiles read
 * the plan without a lock, so it must not change while they run: makePlan adds a whole input only
 * after its renderTiles call has returned.
 */
#include "imaging/detail/Render.hpp"

#include "imaging/detail/Kernels.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace imaging::detail {
namespace {

// Coordinates clamped to this range (2^28) fit an int, and so does the difference of two of them,
// at most 2^29.
constexpr double kLimit = 1 << 28;

// Render workers of their own: render tiles never wait on other work, and a render started
// from a dispatch queue cannot starve that queue.
class WorkerPool {
public:
    static WorkerPool& shared() {
        static WorkerPool* pool = new WorkerPool();  // never destroyed: workers outlive main
        return *pool;
    }
    int size() const { return m_size; }
    void post(std::function<void()> task) {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_cv.notify_one();
    }

private:
    WorkerPool() {
        // One thread fewer than the hardware has, because the caller of parallelFor works too; a
        // single-core machine still gets one worker.
        m_size = std::max(1, hardwareThreads() - 1);
        for (int i = 0; i < m_size; ++i)
            std::thread([this] { run(); }).detach();
    }
    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                // The condition is checked before sleeping and after each wake-up, so a task
                // posted earlier is not missed and a spurious wake-up does not pop an empty queue.
                m_cv.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            // Runs after the lock is released, so that other workers can take tasks meanwhile.
            task();
        }
    }
    int m_size { 1 };
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
};

// State shared by the caller and its helpers: next hands out indices, done counts the finished
// ones. It is held by shared_ptr because a helper may start only after the caller has returned; it
// then finds next past count and leaves without calling fn.
struct ForJob {
    std::atomic<int> next { 0 };
    std::atomic<int> done { 0 };
    int count { 0 };
    std::function<void(int)> fn;
};

void runJob(ForJob& job) {
    for (;;) {
        int i = job.next.fetch_add(1);
        if (i >= job.count)
            return;
        job.fn(i);
        // fetch_add returns the old value, so just one thread sees the total reached: with count
        // 10, the one that gets 9 back wakes the waiter.
        if (job.done.fetch_add(1) + 1 == job.count)
            job.done.notify_all();
    }
}

// Scratch storage recycled per thread (a few tiles' worth stay allocated).
thread_local std::vector<ScratchTile::Storage> t_scratch;

}  // namespace

int hardwareThreads() {
    // hardware_concurrency may return 0 when the number is unknown, which counts as 1 here.
    static int n = std::max(1u, std::thread::hardware_concurrency());
    return n;
}

// Returns when all indices are finished. The caller takes indices itself and waits only for those
// a running helper has already claimed, so a call made from inside a worker completes even if no
// other worker is free.
void parallelFor(int count, int threads, const std::function<void(int)>& fn) {
    if (count <= 0)
        return;
    if (threads <= 1 || count == 1) {
        for (int i = 0; i < count; ++i)
            fn(i);
        return;
    }
    auto job = std::make_shared<ForJob>();
    job->count = count;
    job->fn = fn;
    auto& pool = WorkerPool::shared();
    // The caller fills one place itself: 3 indices on 8 threads ask for 2 helpers at most.
    int helpers = std::min({ threads - 1, count - 1, pool.size() });
    for (int h = 0; h < helpers; ++h)
        pool.post([job] { runJob(*job); });
    runJob(*job);
    // When runJob returns, all indices are handed out, but helpers may still be working on theirs,
    // and fn may refer to the caller's locals.
    for (int d = job->done.load(); d < count; d = job->done.load())
        job->done.wait(d);
}

IRect intersect(const IRect& a, const IRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

IRect coverRect(const foundation::Rect& r) {
    if (r.isNull() || r.isEmpty())
        return {};
    // The slack of 1e-6 absorbs rounding noise that would add a row or column: a left edge of
    // 2.9999999 gives 3, not 2, and a right edge of 10.0000001 gives 10, not 11.
    double x0 = std::clamp(std::floor(r.minX() + 1e-6), -kLimit, kLimit);
    double y0 = std::clamp(std::floor(r.minY() + 1e-6), -kLimit, kLimit);
    double x1 = std::clamp(std::ceil(r.maxX() - 1e-6), -kLimit, kLimit);
    double y1 = std::clamp(std::ceil(r.maxY() - 1e-6), -kLimit, kLimit);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { int(x0), int(y0), int(x1 - x0), int(y1 - y0) };
}

IRect centersInside(const foundation::Rect& r) {
    if (r.isNull() || r.isEmpty())
        return {};
    // Pixel i has its centre at i + 0.5. A centre on the lower edge counts and one on the upper
    // edge does not, so adjoining rectangles never share a pixel: 0.5 to 2.5 gives pixels 0 and 1.
    double x0 = std::clamp(std::ceil(r.minX() - 0.5), -kLimit, kLimit);
    double y0 = std::clamp(std::ceil(r.minY() - 0.5), -kLimit, kLimit);
    double x1 = std::clamp(std::ceil(r.maxX() - 0.5), -kLimit, kLimit);
    double y1 = std::clamp(std::ceil(r.maxY() - 0.5), -kLimit, kLimit);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { int(x0), int(y0), int(x1 - x0), int(y1 - y0) };
}

void Tile::clear() const {
    size_t n = count();
    for (int c = 0; c < 4; ++c)
        std::memset(p[c], 0, n * sizeof(float));
}

void Tile::clearOutside(const IRect& keep) const {
    IRect in = intersect(keep, rect());
    if (in.empty()) {
        clear();
        return;
    }
    if (in == rect())
        return;
    for (int c = 0; c < 4; ++c) {
        for (int j = 0; j < h; ++j) {
            float* r = row(c, j);
            int y = this->y + j;
            if (y < in.y || y >= in.maxY()) {
                std::memset(r, 0, sizeof(float) * w);
                continue;
            }
            // Columns within the tile: with the tile at x 10, 8 wide, and 12 to 15 kept, left is 2
            // and right is 5, so columns 0-1 and 5-7 are cleared.
            int left = in.x - x, right = in.maxX() - x;
            if (left > 0)
                std::memset(r, 0, sizeof(float) * left);
            if (right < w)
                std::memset(r + right, 0, sizeof(float) * (w - right));
        }
    }
}

ScratchTile::ScratchTile(int x, int y, int w, int h) {
    size_t n = static_cast<size_t>(std::max(0, w)) * static_cast<size_t>(std::max(0, h));
    // Take the smallest pooled buffer that fits, else a new one. Contents are always written
    // before they are read, so buffers are never cleared.
    auto& pool = t_scratch;
    // An index equal to the pool's size means that no fitting buffer has been found yet.
    size_t best = pool.size();
    for (size_t i = 0; i < pool.size(); ++i)
        if (pool[i].capacity >= 4 * n && (best == pool.size() || pool[i].capacity < pool[best].capacity))
            best = i;
    if (best < pool.size()) {
        m_storage = std::move(pool[best]);
        pool.erase(pool.begin() + static_cast<long>(best));
    } else {
        m_storage.capacity = std::max<size_t>(4 * n, 4);
        m_storage.data.reset(new float[m_storage.capacity]);
    }
    tile.x = x, tile.y = y, tile.w = w, tile.h = h;
    for (int c = 0; c < 4; ++c)
        tile.p[c] = m_storage.data.get() + c * n;
}

ScratchTile::~ScratchTile() {
    // Keep a few buffers per thread for the next tiles, but never more than 32 MB in all.
    constexpr size_t kMaxKeptFloats = (size_t(32) << 20) / sizeof(float);
    auto& pool = t_scratch;
    size_t kept = 0;
    for (auto& s : pool)
        kept += s.capacity;
    // A buffer that would break either limit is freed with m_storage. A 256 x 256 tile takes
    // 262144 floats, or 1 MB, so for such tiles the count of 24 is reached first.
    if (pool.size() < 24 && kept + m_storage.capacity <= kMaxKeptFloats)
        pool.push_back(std::move(m_storage));
}

void copyFromPlanes(const Planes& planes, Tile& tile) {
    IRect in = intersect(planes.rect, tile.rect());
    // Afterwards only the overlap is left to write, and each pixel of the tile has a defined
    // value.
    tile.clearOutside(in);
    if (in.empty())
        return;
    for (int c = 0; c < 4; ++c) {
        const float* src = planes.plane(c);
        for (int y = in.y; y < in.maxY(); ++y) {
            const float* s = src + static_cast<size_t>(y - planes.rect.y) * planes.rect.w + (in.x - planes.rect.x);
            kernels::copyFloats(tile.row(c, y - tile.y) + (in.x - tile.x), s, static_cast<size_t>(in.w));
        }
    }
}

const Planes* RenderState::materialized(const Image* image) const {
    auto it = m_plan.materialized.find(image);
    return it == m_plan.materialized.end() ? nullptr : it->second.get();
}

// Fills the whole tile on every path, since scratch tiles arrive with old contents.
void RenderState::renderInput(const ImagePtr& image, Tile& tile) {
    if (!image) {
        tile.clear();
        return;
    }
    const foundation::Rect& extent = image->extent();
    if (extent.isNull() || extent.isEmpty() || !extent.intersects(tile.rect().rect())) {
        tile.clear();
        return;
    }
    if (auto* planes = materialized(image.get())) {
        copyFromPlanes(*planes, tile);
        return;
    }
    auto shared = m_plan.parents.find(image.get());
    // parents counts uses, not distinct nodes, so a node that reads the same input twice also
    // makes it worth keeping.
    bool memo = shared != m_plan.parents.end() && shared->second > 1 && image->inputCount() > 0 && !image->isCheap();
    if (memo) {
        for (auto& e : m_memo) {
            // Only an exactly equal rectangle matches; a parent that asks for a larger one, say
            // with a margin, has the node rendered again.
            if (e.image == image.get() && e.rect == tile.rect()) {
                size_t n = tile.count();
                for (int c = 0; c < 4; ++c)
                    kernels::copyFloats(tile.p[c], e.copy->tile.p[c], n);
                return;
            }
        }
    }
    image->render(tile, *this);
    if (memo) {
        size_t n = tile.count();
        // Keeps a copy, because the caller may go on to change its tile in place, as PointImage
        // does.
        MemoEntry e { image.get(), tile.rect(), std::make_unique<ScratchTile>(tile.rect()) };
        for (int c = 0; c < 4; ++c)
            kernels::copyFloats(e.copy->tile.p[c], tile.p[c], n);
        m_memo.push_back(std::move(e));
    }
}

std::unique_ptr<Plan> makePlan(const ImagePtr& image, const foundation::Rect& region, int threads, int tileW, int tileH) {
    auto plan = std::make_unique<Plan>();
    if (!image)
        return plan;
    // Depth-first post order, then reversed: every node comes before its inputs.
    std::unordered_set<const Image*> seen;
    std::vector<const Image*> post;
    std::vector<std::pair<const Image*, int>> stack { { image.get(), 0 } };
    seen.insert(image.get());
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next < node->inputCount()) {
            // next is advanced before the push_back below, which may move the stack's storage and
            // invalidate both references.
            const Image* in = node->input(next++).get();
            if (!in)
                continue;
            // Counted before the check for seen nodes, so that each further use of a shared node
            // is included.
            plan->parents[in] += 1;
            if (seen.insert(in).second)
                stack.push_back({ in, 0 });
        } else {
            post.push_back(node);
            stack.pop_back();
        }
    }
    // If A reads B and C, and B reads C, the post order C, B, A becomes A, B, C: C's region has
    // been joined from both users before C passes it on.
    plan->order.assign(post.rbegin(), post.rend());
    plan->regions[image.get()] = region;
    for (const Image* node : plan->order) {
        auto it = plan->regions.find(node);
        if (it == plan->regions.end())
            continue;
        // Copied out before the loop below, whose insertions into regions may invalidate the
        // iterator.
        foundation::Rect need = foundation::intersection(it->second, node->extent());
        if (need.isNull() || need.isEmpty())
            continue;
        for (int i = 0; i < node->inputCount(); ++i) {
            const Image* in = node->input(i).get();
            if (!in)
                continue;
            foundation::Rect r = node->inputRegion(i, need);
            auto found = plan->regions.find(in);
            plan->regions[in] = found == plan->regions.end() ? r : foundation::unionRect(found->second, r);
        }
    }
    // Inputs rendered whole, deepest first, so that their own whole inputs are ready.
    for (auto it = plan->order.rbegin(); it != plan->order.rend(); ++it) {
        const Image* node = *it;
        for (int i = 0; i < node->inputCount(); ++i) {
            if (!node->materializesInput(i))
                continue;
            const ImagePtr& in = node->input(i);
            if (!in || plan->materialized.count(in.get()))
                continue;
            auto reg = plan->regions.find(in.get());
            if (reg == plan->regions.end())
                continue;
            IRect area = coverRect(foundation::intersection(reg->second, in->extent()));
            auto planes = std::make_shared<Planes>();
            planes->rect = area;
            if (!area.empty()) {
                planes->data.assign(4 * static_cast<size_t>(area.w) * area.h, 0.0f);
                Planes* dst = planes.get();
                // The sink needs no lock: tiles do not overlap, so threads write to different
                // floats.
                renderTiles(*plan, in, area, threads, tileW, tileH, [dst](const Tile& t) {
                    for (int c = 0; c < 4; ++c)
                        for (int j = 0; j < t.h; ++j)
                            kernels::copyFloats(dst->plane(c) + static_cast<size_t>(t.y + j - dst->rect.y) * dst->rect.w + (t.x - dst->rect.x),
                                        t.row(c, j), static_cast<size_t>(t.w));
                }, false);
            }
            // Entered only now, even for an empty area: an earlier entry would make renderInput
            // copy from the unfinished planes instead of rendering the node.
            plan->materialized[in.get()] = std::move(planes);
        }
    }
    return plan;
}

void renderTiles(const Plan& plan, const ImagePtr& image, const IRect& area, int threads, int tileW, int tileH,
                 const std::function<void(const Tile&)>& sink, bool evenRows) {
    if (area.empty())
        return;
    // Rounds down to an even size of at least 2: 257 becomes 256, and 1 becomes 2.
    tileW = std::max(2, tileW & ~1);
    tileH = std::max(2, tileH & ~1);
    int cols = (area.w + tileW - 1) / tileW;
    int rows = (area.h + tileH - 1) / tileH;
    // Tiles are cut from the top of the area down, so that 2x2 chroma blocks of an output buffer
    // (counted from its top row) never straddle two tiles.
    parallelFor(cols * rows, threads, [&](int index) {
        int col = index % cols, row = index / cols;
        int x = area.x + col * tileW;
        int w = std::min(tileW, area.maxX() - x);
        // With the area from y 0 to 101 and tiles 64 high, row 0 covers 37 to 100 and row 1 covers
        // 0 to 36, so only the bottom row can be short or odd.
        int top = area.maxY() - row * tileH;
        int h = std::min(tileH, top - area.y);
        ScratchTile scratch(x, top - h, w, h);
        // A fresh state for each tile keeps its memo on one thread and frees the copies when the
        // tile is done.
        RenderState state(plan);
        state.renderInput(image, scratch.tile);
        sink(scratch.tile);
    });
    (void)evenRows;
}

}  // namespace imaging::detail
