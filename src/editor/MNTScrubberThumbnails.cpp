/*
 * Fills timeline blocks with thumbnails, fetching pictures only around the part of the strip being
 * looked at. The order of use is reset, then addBlock for the blocks, then showRange, which runs
 * updateBlock over the nearby ones. updateBlock takes pictures from the cache or hands the missing
 * ones to request, and their answers come back through answered on the main thread. The
 * generator's callback works on its own copies and a shared counter, and leaves the object's state
 * to the main thread.
 */
#include "editor/MNTScrubberThumbnails.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/NRVImageRendering.hpp"
#include "av/Asset.hpp"
#include "av/ImageGenerator.hpp"
#include "av/PixelBuffer.hpp"
#include "editor/MNTClipBlockView.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Format.hpp"
#include "model/MNTVideoClip.hpp"

using foundation::Time;

// A 5 s clip gets places at 0, 2 and 4 s, so x is 0, 100 and 200; at speed factor 2 they show the
// media 0, 1 and 2 s past the trim start. A clip without a positive length, NaN included, gets
// none.
std::vector<MNTThumbnailPlace> MNTScrubberThumbnails::placesForClip(const MNTVideoClip& clip) {
    double length = clip.duration().seconds();
    double factor = clip.videoTimeScaleFactor();
    if (!(factor > 0) || !std::isfinite(factor))
        factor = 1;
    Time trimStart = clip.trimTimeRange().start;
    if (!trimStart.isNumeric())
        trimStart = Time::zero();
    std::vector<MNTThumbnailPlace> places;
    if (!(length > 0))
        return places;
    auto at = [&](double c) {
        Time source = trimStart + Time::makeWithSeconds(c / factor, 600);
        places.push_back({ c * kPointsPerSecond, source });
    };
    if (length <= 1) {
        at(0);
        return places;
    }
    for (int c = 0; c < length; c += 2)
        at(c);
    return places;
}

ui::Image MNTScrubberThumbnails::imageFromPixelBuffer(const av::PixelBuffer& buffer) {
    return NRVImageRendering::imageFromPixelBuffer(buffer);
}

// The picture cache is left alone, so blocks added afterwards can reuse pictures whose keys still
// match. The raised generation makes answered ignore whatever the cancelled generators still
// deliver.
void MNTScrubberThumbnails::reset() {
    for (auto& g : m_generators)
        g->cancelAllImageGeneration();
    m_generators.clear();
    m_blocks.clear();
    m_sorted = true;
    m_nearLo = m_nearHi = 0;
    ++m_generation;
}

void MNTScrubberThumbnails::addBlock(const std::shared_ptr<MNTClipBlockView>& block, const std::shared_ptr<MNTVideoClip>& clip,
                                     double contentX) {
    if (!block || !clip)
        return;
    Block b;
    b.view = block;
    b.clip = clip;
    b.contentX = contentX;
    b.width = block->bounds().size.width;
    // A clip made from a still shows its first picture at every place.
    bool still = clip->isCreatedFromImage();
    // Pictures are kept by clip, media and time: a clip given other media gets new pictures.
    std::string id = foundation::format("%s|%p|", clip->clipID().c_str(), static_cast<const void*>(clip->asset().get())) + clip->assetURLString();
    for (auto& p : placesForClip(*clip)) {
        Place place;
        place.place = p;
        // All places of a still end up with the same key, so one picture fills them all. front()
        // is valid because this loop body only runs when there are places.
        Time t = still ? placesForClip(*clip).front().sourceTime : p.sourceTime;
        place.key = id + "@" + foundation::format("%lld/%d", static_cast<long long>(t.value), t.timescale);
        b.places.push_back(std::move(place));
    }
    // The binary searches in showRange need both the left and the right edges to be
    // non-decreasing; a block that breaks this forces the full scan until reset.
    if (!m_blocks.empty() && (b.contentX < m_blocks.back().contentX || b.contentX + b.width < m_blocks.back().contentX + m_blocks.back().width))
        m_sorted = false;
    m_blocks.push_back(std::move(b));
    // The next look covers every block, so that the far ones get hidden.
    m_nearLo = 0;
    m_nearHi = m_blocks.size();
}

// With minX 1000, maxX 1400 and margin 200, pictures are requested from 800 to 1600 and kept from
// 600 to 1800.
void MNTScrubberThumbnails::showRange(double minX, double maxX, double margin) {
    m_minX = minX;
    m_maxX = maxX;
    m_margin = margin;
    // Pictures are let go only well outside the wanted range, so small scrolls keep them.
    const double keepLo = minX - 2 * margin, keepHi = maxX + 2 * margin;
    size_t lo = 0, hi = m_blocks.size();
    if (m_sorted) {
        // Main-track blocks stand in order: only those near the range, and those that were near
        // last time, need a look.
        auto first = std::partition_point(m_blocks.begin(), m_blocks.end(), [&](const Block& b) { return b.contentX + b.width <= keepLo; });
        auto last = std::partition_point(first, m_blocks.end(), [&](const Block& b) { return b.contentX < keepHi; });
        lo = static_cast<size_t>(first - m_blocks.begin());
        hi = static_cast<size_t>(last - m_blocks.begin());
    }
    // Blocks near last time are included even if they have left the range, as this pass is what
    // hides them and removes their pictures.
    size_t from = std::min(lo, m_nearLo), to = std::max(hi, m_nearHi);
    for (size_t i = from; i < to && i < m_blocks.size(); ++i)
        updateBlock(m_blocks[i]);
    m_nearLo = lo;
    m_nearHi = hi;
}

void MNTScrubberThumbnails::updateBlock(Block& block) {
    const double wantLo = m_minX - m_margin, wantHi = m_maxX + m_margin;
    const double keepLo = m_minX - 2 * m_margin, keepHi = m_maxX + 2 * m_margin;
    auto view = block.view.lock();
    if (!view)
        return;
    bool near = block.contentX < keepHi && block.contentX + block.width > keepLo;
    view->setHidden(!near);
    std::vector<std::string> keys;
    std::vector<Time> times;
    for (auto& place : block.places) {
        double lo = block.contentX + place.place.x, hi = lo + kThumbnailWidth;
        bool wanted = lo < wantHi && hi > wantLo && place.place.x < block.width;
        bool kept = lo < keepHi && hi > keepLo;
        auto shown = place.view.lock();
        if (!kept) {
            if (shown)
                shown->removeFromSuperview();
            place.view.reset();
            place.requested = false;
            continue;
        }
        if (!wanted || shown)
            continue;
        if (auto image = cached(place.key)) {
            put(block, place, image);
            continue;
        }
        if (place.requested)
            continue;
        place.requested = true;
        // Places that share a key are all marked as requested, but the key is sent once; answered
        // hands the picture to each of them.
        if (std::find(keys.begin(), keys.end(), place.key) == keys.end()) {
            keys.push_back(place.key);
            times.push_back(place.place.sourceTime);
        }
    }
    if (!keys.empty())
        request(block, keys, times);
}

void MNTScrubberThumbnails::request(Block& block, const std::vector<std::string>& keys, const std::vector<Time>& times) {
    auto asset = block.clip->asset();
    if (!asset)
        return;
    auto generator = av::ImageGenerator::make(asset);
    generator->setMaximumSize({ 125, 125 });
    generator->setAppliesPreferredTrackTransform(true);
    m_generators.push_back(generator);
    std::erase_if(m_started, [](auto& w) { return w.expired(); });
    m_started.push_back(generator);
    // The answers hold the generator by address only: once its work is done nothing keeps it.
    const void* id = generator.get();
    std::weak_ptr<MNTScrubberThumbnails> weak = weak_from_this();
    uint64_t generation = m_generation;
    // Counts the answers still to come, so that the last one can release the generator.
    auto remaining = std::make_shared<size_t>(keys.size());
    std::map<int64_t, std::string> keyOf;
    // Answers are matched by requested time in 1/600 s ticks, so 2.5 s is found under 1500
    // whatever timescale the time comes back with.
    for (size_t i = 0; i < times.size(); ++i)
        keyOf[times[i].convertScale(600).value] = keys[i];
    generator->generateImagesAsynchronously(
        times, [weak, id, generation, keyOf, remaining](Time requested, av::PixelBufferPtr buffer, Time, av::ImageGeneratorResult result,
                                                        std::optional<foundation::Error>) {
            ui::Image image = result == av::ImageGeneratorResult::Succeeded && buffer ? imageFromPixelBuffer(*buffer) : nullptr;
            auto it = keyOf.find(requested.convertScale(600).value);
            std::string key = it == keyOf.end() ? std::string() : it->second;
            // One cancelled answer counts as the end of the generator's work; further ones change
            // nothing, since dropGenerator ignores an address it no longer holds.
            bool cancelled = result == av::ImageGeneratorResult::Cancelled;
            // The count is touched on the worker only; the main thread hears whether this was the last.
            bool last = cancelled || --*remaining == 0;
            foundation::dispatch::asyncMain([weak, id, generation, key, image, last] {
                if (auto self = weak.lock())
                    self->answered(generation, id, key, image, last);
            });
        });
}

void MNTScrubberThumbnails::answered(uint64_t generation, const void* generator, const std::string& key, ui::Image image, bool last) {
    // This must come before the address is used: after a reset the old generator may be freed and
    // a new one may stand at the same address.
    if (generation != m_generation)
        return;
    // Done ahead of the image check, so a failed last picture releases the generator too.
    if (last)
        dropGenerator(generator);
    if (!image || key.empty())
        return;
    remember(key, image);
    const double wantLo = m_minX - m_margin, wantHi = m_maxX + m_margin;
    for (auto& block : m_blocks)
        for (auto& place : block.places) {
            if (place.key != key || place.view.lock())
                continue;
            double lo = block.contentX + place.place.x;
            if (lo < wantHi && lo + kThumbnailWidth > wantLo)
                put(block, place, image);
        }
}

// The place holds the thumbnail weakly and the block's view holds it as a subview, so the
// thumbnail doesn't outlive the block on the place's account.
void MNTScrubberThumbnails::put(Block& block, Place& place, const ui::Image& image) {
    auto view = block.view.lock();
    if (!view)
        return;
    auto thumb = ui::View::make<ui::ImageView>(ui::Rect::make(place.place.x, 0, kThumbnailWidth, kThumbnailHeight));
    thumb->setContentMode(ui::ContentMode::ScaleAspectFill);
    thumb->setImage(image);
    view->addSubview(thumb);
    place.view = thumb;
}

ui::Image MNTScrubberThumbnails::cached(const std::string& key) {
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return nullptr;
    // splice relinks the node without copying it, so the iterators stored in m_cache stay valid.
    m_lru.splice(m_lru.end(), m_lru, it->second);
    return it->second->second;
}

void MNTScrubberThumbnails::remember(const std::string& key, const ui::Image& image) {
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        it->second->second = image;
        m_lru.splice(m_lru.end(), m_lru, it->second);
        return;
    }
    m_lru.emplace_back(key, image);
    m_cache[key] = std::prev(m_lru.end());
    // The newest entry is at the back and is never the one evicted; a 241st picture pushes out the
    // one at the front. The map entry goes first, because its key is read from the list node.
    while (m_cache.size() > kCacheLimit) {
        m_cache.erase(m_lru.front().first);
        m_lru.pop_front();
    }
}

void MNTScrubberThumbnails::dropGenerator(const void* generator) {
    std::erase_if(m_generators, [generator](auto& g) { return g.get() == generator; });
}
