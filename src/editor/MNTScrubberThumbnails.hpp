#pragma once
// Thumbnails of the timeline's video row. Each main-track clip shows one picture per 2 s of its
// own timeline; only the places near the visible part of the strip are requested, made and kept,
// and the pictures live in a bounded cache, so an hour of project costs what a screenful does.
// Pictures come from av::ImageGenerator on its worker; every rebuild starts a new generation:
// the old generators are cancelled and forgotten, and their late answers are dropped.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Time.hpp"
#include "ui/Drawing.hpp"
#include "ui/ImageView.hpp"

namespace av {
class ImageGenerator;
class PixelBuffer;
}
class MNTVideoClip;
class MNTClipBlockView;

struct MNTThumbnailPlace {
    double x { 0 };               // inside the block, points
    foundation::Time sourceTime;  // picture time in the clip's media
};

class MNTScrubberThumbnails : public std::enable_shared_from_this<MNTScrubberThumbnails> {
public:
    static constexpr double kPointsPerSecond = 50;
    static constexpr double kThumbnailWidth = 100;
    static constexpr double kThumbnailHeight = 56.25;
    // Pictures kept in memory (each at most 125 x 125).
    static constexpr size_t kCacheLimit = 240;

    // One place every 2 s of the clip's timeline below its duration (a clip of 1 s or less gets
    // one at 0), showing the media at trim start + place time / speed factor.
    static std::vector<MNTThumbnailPlace> placesForClip(const MNTVideoClip& clip);
    // BGRA or RGBA pixels to a picture.
    static ui::Image imageFromPixelBuffer(const av::PixelBuffer& buffer);

    // Cancels and forgets every generator, starts a new generation and drops the blocks.
    void reset();
    // A block of the current generation at content x.
    void addBlock(const std::shared_ptr<MNTClipBlockView>& block, const std::shared_ptr<MNTVideoClip>& clip, double contentX);
    // Shows the pictures of the places that overlap [minX - margin, maxX + margin] (content
    // points), asks for the missing ones, takes far pictures off the blocks and hides far blocks.
    void showRange(double minX, double maxX, double margin);

    size_t generatorCount() const { return m_generators.size(); }
    // The generators started so far, for tests that check that none outlives its work.
    const std::vector<std::weak_ptr<av::ImageGenerator>>& startedGenerators() const { return m_started; }
    uint64_t generation() const { return m_generation; }
    size_t cachedImageCount() const { return m_cache.size(); }

private:
    struct Place {
        MNTThumbnailPlace place;
        std::string key;
        bool requested { false };
        std::weak_ptr<ui::ImageView> view;
    };
    struct Block {
        std::weak_ptr<MNTClipBlockView> view;
        std::shared_ptr<MNTVideoClip> clip;
        double contentX { 0 };
        double width { 0 };
        std::vector<Place> places;
    };
    void updateBlock(Block& block);
    void request(Block& block, const std::vector<std::string>& keys, const std::vector<foundation::Time>& times);
    void answered(uint64_t generation, const void* generator, const std::string& key, ui::Image image, bool last);
    void put(Block& block, Place& place, const ui::Image& image);
    ui::Image cached(const std::string& key);
    void remember(const std::string& key, const ui::Image& image);
    void dropGenerator(const void* generator);

    uint64_t m_generation { 0 };
    std::vector<Block> m_blocks;
    std::vector<std::shared_ptr<av::ImageGenerator>> m_generators;
    std::vector<std::weak_ptr<av::ImageGenerator>> m_started;
    double m_minX { 0 }, m_maxX { 0 }, m_margin { 0 };
    // Blocks in content order allow a search for the near ones; [m_nearLo, m_nearHi) were near
    // at the last look.
    bool m_sorted { true };
    size_t m_nearLo { 0 }, m_nearHi { 0 };
    // Least recently used first.
    std::list<std::pair<std::string, ui::Image>> m_lru;
    std::unordered_map<std::string, std::list<std::pair<std::string, ui::Image>>::iterator> m_cache;
};
