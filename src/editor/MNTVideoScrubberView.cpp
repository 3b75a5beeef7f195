/*
 * Turns the project's clips into views on a scrolling strip and converts between scroll offsets
 * and times. A rebuild starts in updateWithReloadingVideoFrames, which sizes the strip and reloads
 * the table; row 0 then builds blocks, transitions, markers and icons, and the rows after it the
 * waveforms. Time zero stands half a view width in, so both ends of the track can reach the
 * playhead. m_totalLength is refreshed only while row 0 is built, so setCurrentTime and
 * getPositionOfScrollViewAtTime depend on that having happened. In the other direction,
 * scrollViewDidScroll derives the time, tells the delegate and refreshes the label and the visible
 * parts.
 */
#include "editor/MNTVideoScrubberView.hpp"

#include <algorithm>
#include <cmath>

#include "editor/MNTAppStyle.hpp"
#include "editor/MNTScrubberThumbnails.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVoiceClip.hpp"
#include "model/NRVUtilities.hpp"
#include "ui/Animation.hpp"

using foundation::Time;

namespace {

// Row 0 and the music rows share this identifier, so a reused cell may still hold the other kind
// of content. Both reload methods therefore clear the cell before filling it.
constexpr const char* kCellIdentifier = "soundEffectCellIdentifier";

// A length marker: a thin line down from the top with a small "10s" or "60s" badge below the
// rows, drawn by our own code.
std::shared_ptr<ui::View> makeMarker(const std::string& text) {
    auto marker = ui::View::make(ui::Rect::make(0, 0, 18, 71));
    marker->setAlpha(0.7);
    marker->setUserInteractionEnabled(false);
    ui::Color grey = mntstyle::appColor(0);
    // At x 8 and 2 wide, the line is centred in the 18-point marker. placeMarker moves the marker
    // by its centre, so the line itself stands on the marked time.
    auto line = ui::View::make(ui::Rect::make(8, 0, 2, 53));
    line->setBackgroundColor(grey);
    marker->addSubview(line);
    auto badge = ui::View::make<ui::Label>(ui::Rect::make(0, 53, 18, 18));
    badge->setText(text);
    badge->setFont(mntstyle::appFont(7));
    badge->setTextColor(mntstyle::appColor(3));
    badge->setBackgroundColor(grey);
    badge->setCornerRadius(3);
    badge->setTextAlignment(ui::TextAlignment::Center);
    badge->setAdjustsFontSizeToFitWidth(true);
    badge->setMinimumScaleFactor(0.5);
    marker->addSubview(badge);
    return marker;
}

// FNV-1a: a seed that stays the same for a clip identifier across runs.
uint64_t seedOf(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    // Read as unsigned char: a plain char may be negative for bytes above 127, and its sign
    // extension would then flip the upper bits of the hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The splitmix64 step. Neighbouring inputs, such as bar indexes 0, 1, 2, come out unrelated, and
// the same input gives the same result each time.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

// Waveform ---------------------------------------------------------------------------------------

void MNTMusicWaveformView::setBars(uint64_t seed, int count) {
    m_seed = seed;
    // A negative count becomes 0, for which draw paints nothing.
    m_count = std::max(0, count);
    setNeedsDisplay();
}

// Computed from the seed and k alone, so no bar has to be stored and a redraw gives the same
// picture. r is 0 to 14: r = 0 gives y 17 and height 5, r = 14 gives y 10 and height 19, both
// centred at 19.5. k is mixed before it meets the seed; otherwise seeds that differ in a few low
// bits would show the same bars in another order.
ui::Rect MNTMusicWaveformView::barRect(int k) const {
    int r = static_cast<int>(mix(m_seed ^ mix(static_cast<uint64_t>(k))) % 15);
    return ui::Rect::make(6.0 * k, std::floor((35 - r) / 2.0), 1, r + 5);
}

// Called on each scroll step through showVisibleThumbnails, so an unchanged span returns before it
// costs a redraw.
void MNTMusicWaveformView::setVisibleSpan(double minX, double maxX) {
    if (minX == m_minX && maxX == m_maxX)
        return;
    m_minX = minX;
    m_maxX = maxX;
    setNeedsDisplay();
}

void MNTMusicWaveformView::draw(ui::Canvas& canvas, const ui::Rect&) {
    if (m_count == 0)
        return;
    // Bars stand 6 points apart, and last is exclusive. A span of 100 to 200 gives first = 16 (x
    // 96) and last = 35, so bar 34 at x 204 is the final one and none is missing at either edge.
    // Clamping to m_count covers spans that lie partly or wholly outside the row.
    int first = std::clamp(static_cast<int>(std::floor(m_minX / 6)), 0, m_count);
    int last = std::clamp(static_cast<int>(std::ceil(m_maxX / 6)) + 1, 0, m_count);
    canvas.setFillColor(ui::toDraw(mntstyle::appColor(1)));
    for (int k = first; k < last; ++k)
        canvas.fillRect(barRect(k));
}

// Construction -----------------------------------------------------------------------------------

std::shared_ptr<MNTVideoScrubberView> MNTVideoScrubberView::initWithFrame(const ui::Rect& frame, const std::shared_ptr<MNTVideoProject>& project) {
    auto view = ui::View::make<MNTVideoScrubberView>(frame);
    // The project arrives only after the view has been made, so the contents need the explicit
    // rebuild at the end of this method.
    view->m_videoProject = project;
    // The strip and table now know the width.
    double w = frame.size.width;
    view->m_strip->setFrame(ui::Rect::make(0, 0, w, 100));
    view->m_table->setFrame(ui::Rect::make(0, 0, w, 100));
    view->m_lineView->setFrame(ui::Rect::make(w / 2 - 2, -15, 2, 65));
    view->m_timeLabel->setFrame(ui::Rect::make(w / 2 - 20, -20, 40, 20));
    view->updateWithReloadingVideoFrames(true);
    return view;
}

// The parts are created in setup, hence the null checks for a view that never got that far.
MNTVideoScrubberView::~MNTVideoScrubberView() {
    if (m_thumbnails)
        m_thumbnails->reset();
    if (m_displayLink)
        m_displayLink->invalidate();
}

void MNTVideoScrubberView::setup() {
    m_firstTapOnAClipIcon = true;
    setBackgroundColor(ui::Color::clear());
    setUserInteractionEnabled(true);
    setClipsToBounds(false);
    m_thumbnails = std::make_shared<MNTScrubberThumbnails>();
    double w = bounds().size.width;
    std::shared_ptr<MNTVideoScrubberView> self = std::static_pointer_cast<MNTVideoScrubberView>(shared());

    m_strip = ui::View::make<ui::ScrollView>(ui::Rect::make(0, 0, w, 100));
    m_strip->setClipsToBounds(false);
    m_strip->setUserInteractionEnabled(true);
    m_strip->setAlwaysBounceHorizontal(true);
    // The aliasing constructor yields a pointer to the delegate interface that shares this view's
    // own reference count rather than starting a second one. The table's data source and delegate
    // are passed the same way.
    m_strip->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(self, static_cast<ui::ScrollViewDelegate*>(this)));
    m_strip->setTestId("timeline.strip");
    addSubview(m_strip);
    // Shift with the wheel arrives as a rotation; it scrolls sideways too.
    std::weak_ptr<MNTVideoScrubberView> weak = self;
    // The closure holds the view weakly: the view owns the strip and the strip its recognizer, so
    // a strong pointer here would close a cycle and the view would never be destroyed.
    auto sideways = std::make_shared<ui::RotationGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto me = weak.lock();
        if (!me)
            return;
        auto& r = static_cast<ui::RotationGestureRecognizer&>(g);
        if (g.state() == ui::GestureState::Began)
            me->m_lastRotation = 0;
        if (g.state() == ui::GestureState::Began || g.state() == ui::GestureState::Changed) {
            // rotation() is the total since the gesture began, so only the difference from the
            // last value is scrolled. Without the reset at Began, the first step of a new gesture
            // would subtract the end of the previous one.
            me->scrollSideways(r.rotation() - me->m_lastRotation);
            me->m_lastRotation = r.rotation();
        }
    });
    m_strip->addGestureRecognizer(sideways);

    m_table = ui::View::make<ui::TableView>(ui::Rect::make(0, 0, w, 100));
    m_table->setBackgroundColor(ui::Color::clear());
    // The table only stacks the rows; the sideways movement belongs to the strip that contains it.
    m_table->setScrollEnabled(false);
    // The end marker stands half beyond the last block.
    m_table->setClipsToBounds(false);
    m_table->registerFactory(kCellIdentifier, [] { return ui::View::make<ui::CollectionViewCell>(); });
    m_table->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(self, static_cast<ui::CollectionViewDataSource*>(this)));
    m_table->setCollectionDelegate(std::shared_ptr<ui::CollectionViewDelegate>(self, static_cast<ui::CollectionViewDelegate*>(this)));
    m_strip->addSubview(m_table);
    // Not attached to anything yet: reloadVideoClipScrubber puts it into the cell that shows row
    // 0.
    m_videoRow = ui::View::make(ui::Rect::make(0, 0, w, 50));

    m_marker10 = makeMarker("10s");
    m_marker60 = makeMarker("60s");

    m_lineView = ui::View::make(ui::Rect::make(w / 2 - 2, -15, 2, 65));
    m_lineView->setAlpha(0.7);
    m_lineView->setBackgroundColor(mntstyle::appColor(2));
    m_lineView->setUserInteractionEnabled(false);
    addSubview(m_lineView);

    m_timeLabel = ui::View::make<ui::Label>(ui::Rect::make(w / 2 - 20, -20, 40, 20));
    m_timeLabel->setBackgroundColor(mntstyle::appColor(2));
    m_timeLabel->setTextColor(mntstyle::appColor(3));
    m_timeLabel->setTextAlignment(ui::TextAlignment::Center);
    m_timeLabel->setFont(mntstyle::appFont(12));
    m_timeLabel->setCornerRadius(2);
    m_timeLabel->setMaskedCorners(ui::CornerTopLeft | ui::CornerTopRight);
    m_timeLabel->setAdjustsFontSizeToFitWidth(true);
    m_timeLabel->setMinimumScaleFactor(0.6);
    m_timeLabel->setText("0.0");
    addSubview(m_timeLabel);

    // Ticks only while an icon is dragged; with no dragged icon a frame changes nothing anyway.
    m_displayLink = ui::DisplayLink::make([weak](ui::DisplayLink& link) {
        if (auto me = weak.lock())
            me->displayLinkCallback(link);
    });
}

void MNTVideoScrubberView::setFrame(const ui::Rect& frame) {
    MNTBaseView::setFrame(frame);
    // The frame can be set before setup has created the parts; there is nothing to lay out then.
    if (!m_strip)
        return;
    double w = frame.size.width;
    ui::Rect s = m_strip->frame();
    s.size.width = w;
    m_strip->setFrame(s);
    ui::Rect l = m_lineView->frame();
    l.origin.x = w / 2 - 2;
    m_lineView->setFrame(l);
    ui::Rect t = m_timeLabel->frame();
    t.origin.x = w / 2 - 20;
    m_timeLabel->setFrame(t);
    // A full reload is needed because each block's x includes half the view width, so a new width
    // shifts them all.
    updateWithReloadingVideoFrames(true);
}

// Rebuild ----------------------------------------------------------------------------------------

double MNTVideoScrubberView::contentWidth() const { return m_strip->contentSize().width; }

void MNTVideoScrubberView::layoutContent() {
    // The right edge of the clip that ends last, in strip coordinates, with the leading half width
    // included. Taking the maximum makes the result independent of the clips' order and of
    // overlaps.
    double right = 0;
    if (m_videoProject) {
        for (auto& clip : m_videoProject->videoClips())
            right = std::max(right, clip->startTime().seconds() * kPointsPerSecond + halfWidth() + clip->duration().seconds() * kPointsPerSecond);
    }
    if (right <= 0) {
        // No main track: nothing to scroll (a strip emptied by an edit must not keep its old length).
        m_strip->setContentSize({ bounds().size.width, bounds().size.height });
        m_table->setFrame(ui::Rect::make(0, 0, bounds().size.width, 100));
        return;
    }
    // The trailing half width lets the end of the track reach the playhead. With a view 320 wide
    // and clips ending at 12 s, right is 160 + 600 = 760 and the content 920, which leaves a
    // scrollable range of 600 points, exactly 12 s at 50 points a second.
    m_strip->setContentSize({ right + halfWidth(), bounds().size.height });
    m_table->setFrame(ui::Rect::make(0, 0, right, 100));
}

void MNTVideoScrubberView::updateWithReloadingVideoFrames(bool reload) {
    // Must be set before reloadData, since reloadVideoClipScrubber reads it when the table asks
    // for row 0. It keeps its value afterwards, so later requests for that row follow the last
    // call. With false, the existing blocks stay and only markers, icons and music rows are
    // redone.
    m_reloadVideoFrames = reload;
    if (reload && m_videoProject)
        layoutContent();
    m_table->reloadData();
    updatePlayheadHeight();
    showVisibleThumbnails();
}

void MNTVideoScrubberView::updatePlayheadHeight() {
    size_t music = m_videoProject ? m_videoProject->musicClips().size() : 0;
    // Indexed by the number of music rows, with three or more sharing the last entry. The line
    // starts at y -15, so 65 ends at 50, the bottom of the video row, 95 ends at 80, the bottom of
    // the first music row, and 115 ends at 100, the height of the table.
    static const double heights[] = { 65, 95, 110, 115 };
    ui::Rect f = m_lineView->frame();
    f.size.height = heights[std::min<size_t>(music, 3)];
    m_lineView->setFrame(f);
}

void MNTVideoScrubberView::cancelBuildingVideoBufferThumbs() { m_thumbnails->reset(); }

void MNTVideoScrubberView::reloadVideoClipScrubber(ui::CollectionViewCell& cell) {
    View* content = cell.contentView();
    // The cell may have shown a music row before.
    for (auto subviews = content->subviews(); auto& s : subviews)
        if (s != m_videoRow)
            s->removeFromSuperview();
    m_videoRow->setFrame(ui::Rect::make(0, 0, std::max(content->bounds().size.width, m_table->bounds().size.width), 50));
    content->addSubview(m_videoRow);

    // Has to come before transitions, markers and icons are placed, because
    // getPositionOfScrollViewAtTime divides by it.
    m_totalLength = m_videoProject ? m_videoProject->duration().seconds() : 0;
    if (m_reloadVideoFrames && m_videoProject) {
        // Thumbnail work is dropped before the blocks it was registered for are removed.
        cancelBuildingVideoBufferThumbs();
        // Loops over a copy of the list, as removing a subview changes the row's own list.
        for (auto subviews = m_videoRow->subviews(); auto& s : subviews)
            s->removeFromSuperview();
        m_selectedBlockView.reset();
        auto clips = m_videoProject->videoClips();
        if (!clips.empty()) {
            m_clipThumbnailTimes.clear();
            std::weak_ptr<MNTVideoScrubberView> weak = std::static_pointer_cast<MNTVideoScrubberView>(shared());
            for (size_t i = 0; i < clips.size(); ++i) {
                auto& clip = clips[i];
                std::vector<Time> times;
                for (auto& p : MNTScrubberThumbnails::placesForClip(*clip))
                    times.push_back(p.sourceTime);
                m_clipThumbnailTimes.push_back(times);
                // Strip coordinates: a clip starting at 3 s in a view 320 wide stands at 150 + 160
                // = 310. The same x goes to the thumbnails, whose visible range is given in these
                // coordinates too.
                double x = clip->startTime().seconds() * kPointsPerSecond + halfWidth();
                auto block = ui::View::make<MNTClipBlockView>(ui::Rect::make(x, 0, clip->duration().seconds() * kPointsPerSecond, 50));
                block->setAssetClip(clip);
                block->setTag(static_cast<int>(i) + 10);
                block->setTestId("timeline.block");
                // Weak for the same reason as in setup: the block belongs to the row, and the row
                // to this view.
                block->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
                    if (auto me = weak.lock())
                        me->thumbImagesBlockViewSelected(g);
                }));
                m_videoRow->addSubview(block);
                m_thumbnails->addBlock(block, clip, x);
            }
            // Repeated here because the transitions and markers below take their x from the
            // strip's content size, which must already fit the clips just placed.
            layoutContent();
            m_videoRow->setFrame(ui::Rect::make(0, 0, m_table->bounds().size.width, 50));
        }
        // Added after the clips, so transitions lie on top of them and come last in blockViews.
        for (auto& [key, transition] : m_videoProject->transitionClips()) {
            double x = getPositionOfScrollViewAtTime(transition->startTime().seconds());
            auto block = ui::View::make<MNTClipBlockView>(ui::Rect::make(x, 0, transition->duration().seconds() * kPointsPerSecond, 50));
            block->setBackgroundColor(ui::withAlpha(mntstyle::appColor(3), 0.4));
            block->setAssetClip(transition);
            if (auto item = transition->transition())
                block->setImage(mntstyle::tintedIcon(item->imageName(), mntstyle::appColor(1)));
            block->setCornerRadius(0);
            // Takes no touches, so a tap here is not handled by the transition's own block.
            block->setUserInteractionEnabled(false);
            m_videoRow->addSubview(block);
        }
    }
    // Length markers.
    m_marker10->removeFromSuperview();
    if (m_totalLength >= 10)
        placeMarker(m_marker10, 10, *m_videoRow);
    m_marker60->removeFromSuperview();
    if (m_totalLength >= 60)
        placeMarker(m_marker60, 60, *m_videoRow);
    // Icons of the overlaid clips, rebuilt at their clips' start times.
    for (auto& icon : stripIconViews())
        icon->removeFromSuperview();
    // These icons are created unselected. Icons of music clips are added in their own rows by
    // reloadAudioClipScrubber.
    for (auto& clip : getClipsToShowOverScrubber())
        addClipIconWithClip(clip, false, nullptr);
}

// Changes only the x of the centre; the height at which the marker was made stays.
void MNTVideoScrubberView::placeMarker(const std::shared_ptr<ui::View>& marker, double seconds, ui::View& into) {
    ui::Point c = marker->center();
    c.x = getPositionOfScrollViewAtTime(seconds);
    marker->setCenter(c);
    into.addSubview(marker);
}

void MNTVideoScrubberView::reloadAudioClipScrubber(ui::CollectionViewCell& cell, const std::shared_ptr<MNTMusicClip>& musicClip) {
    View* content = cell.contentView();
    for (auto subviews = content->subviews(); auto& s : subviews)
        s->removeFromSuperview();
    // Without a clip the row stays empty, but what a reused cell showed before is already gone.
    if (!musicClip)
        return;
    double x0 = musicClip->startTime().seconds() * kPointsPerSecond + halfWidth();
    // One bar per 6 points, less one, rounded up, so the bars end before the clip does. A 10 s
    // clip has 500 points: 500 / 6 - 1 = 82.3 gives 83 bars over 498 points. A clip of 0.1 s gives
    // a negative n, so no bars, and the view keeps a width of 1.
    float n = static_cast<float>(musicClip->duration().seconds() * kPointsPerSecond) / 6.0f - 1.0f;
    int count = n > 0 ? static_cast<int>(std::ceil(n)) : 0;
    auto wave = ui::View::make<MNTMusicWaveformView>(ui::Rect::make(x0, 0, std::max(1.0, count * 6.0), 30));
    // Seeding with the clip's identifier keeps its pattern the same through rebuilds, moves and
    // changes of length.
    wave->setBars(seedOf(musicClip->clipID()), count);
    wave->setTestId("timeline.waveform");
    content->addSubview(wave);
    // The list holds weak pointers only, so entries of waveforms destroyed by earlier reloads are
    // swept out before the new one joins.
    std::erase_if(m_waveforms, [](auto& w) { return w.expired(); });
    m_waveforms.push_back(wave);
    for (auto& clip : getMusicClipsToShowOverScrubber()) {
        if (clip->clipID() != musicClip->clipID())
            continue;
        // The icon is a new object after a reload, so the selection is carried over by comparing
        // clip identifiers, not views.
        bool selected = m_lastSelectedClipIconView && m_lastSelectedClipIconView->clip() &&
                        m_lastSelectedClipIconView->clip()->clipID() == clip->clipID();
        addClipIconWithClip(clip, selected, &cell);
    }
    // Gives the new waveform its visible span now; otherwise it would wait for the next scroll or
    // update.
    showVisibleThumbnails();
}

// Table ------------------------------------------------------------------------------------------

int MNTVideoScrubberView::numberOfItems(ui::CollectionView&, int) {
    // The extra row is the main track, present even without a project. Music clip k is therefore
    // at row k + 1.
    return static_cast<int>(m_videoProject ? m_videoProject->musicClips().size() : 0) + 1;
}

std::optional<ui::Size> MNTVideoScrubberView::sizeForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    return ui::Size { cv.bounds().size.width, ip.row() == 0 ? 50.0 : 30.0 };
}

std::shared_ptr<ui::CollectionViewCell> MNTVideoScrubberView::cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    auto cell = cv.dequeueReusableCell(kCellIdentifier, ip);
    cell->setTag(ip.row());
    cell->setBackgroundColor(ui::Color::clear());
    // Sized before it is filled, since reloadVideoClipScrubber reads the width of the cell's
    // content.
    cell->setFrame(ui::Rect::make(0, 0, cv.bounds().size.width, ip.row() == 0 ? 50 : 30));
    if (ip.row() == 0) {
        reloadVideoClipScrubber(*cell);
    } else {
        auto music = getMusicClipsToShowOverScrubber();
        size_t k = static_cast<size_t>(ip.row() - 1);
        // An index past the list, possible if the clips changed after the table counted its rows,
        // becomes null and leaves an empty row.
        reloadAudioClipScrubber(*cell, k < music.size() ? music[k] : nullptr);
    }
    return cell;
}

void MNTVideoScrubberView::didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    cv.deselectItem(ip, true);
    // Row 0 is ignored here because its blocks have tap recognizers of their own.
    if (ip.row() < 1)
        return;
    auto music = getMusicClipsToShowOverScrubber();
    size_t k = static_cast<size_t>(ip.row() - 1);
    if (k < music.size())
        if (auto d = delegate())
            d->videoScrubberViewTappedIconOfClip(*this, music[k]);
}

// Time -------------------------------------------------------------------------------------------

double MNTVideoScrubberView::scrollableRange() const { return m_strip->contentSize().width - bounds().size.width; }

// Scales by the strip's actual range rather than by kPointsPerSecond. With a range of 600 points,
// a length of 12 s and a half width of 160, 3 s gives 600 * 3 / 12 + 160 = 310, the same x as a
// block starting then.
double MNTVideoScrubberView::getPositionOfScrollViewAtTime(double seconds) const {
    // With no length every time stands at the start.
    if (!(m_totalLength > 0))
        return halfWidth();
    return scrollableRange() * (seconds / m_totalLength) + halfWidth();
}

// The inverse of getPositionOfScrollViewAtTime, but based on the project's present duration, not
// on m_totalLength. The result is not clamped: an x left of half the width gives a negative time,
// and one beyond the track a time past the end.
Time MNTVideoScrubberView::getTimeOfClipAtPosition(double x) const {
    double range = scrollableRange();
    if (!m_videoProject || !(range > 0))
        return Time::zero();
    return Time::makeWithSeconds(m_videoProject->duration().seconds() * ((x - halfWidth()) / range), 600);
}

void MNTVideoScrubberView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // The table reports to this object as well; only the strip's movement means a change of time.
    if (&scrollView != m_strip.get())
        return;
    // Floored because multiplyByRatio takes whole numbers. At offset 150.7 with a range of 600 and
    // a duration of 12 s, the time is 12 * 150 / 600 = 3 s. An offset at or before 0, as in a
    // bounce, gives zero, and one beyond the range the full duration.
    double range = std::floor(scrollableRange());
    double o = scrollView.contentOffset().x;
    Time duration = m_videoProject ? m_videoProject->duration() : Time::zero();
    Time t = Time::zero();
    // Below one point of range there is nothing to scrub (and no division by zero).
    if (o > 0 && o <= scrollableRange() && range >= 1)
        t = foundation::multiplyByRatio(duration, static_cast<int32_t>(std::floor(o)), static_cast<int32_t>(range));
    else if (o > scrollableRange() && range >= 1)
        t = duration;
    m_currentTime = t;
    // While an icon is being dragged the strip may scroll by itself, and the delegate is not told
    // of a scrub then. The label and the thumbnails still follow.
    if (!m_activeClipIconView)
        if (auto d = delegate())
            d->videoScrubberViewScrubbedToTime(*this, t);
    showTimeInLabel(t);
    showVisibleThumbnails();
}

void MNTVideoScrubberView::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    if (&scrollView != m_strip.get())
        return;
    if (auto d = delegate())
        d->videoScrubberViewBeganDragging(*this);
}

void MNTVideoScrubberView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    if (&scrollView != m_strip.get())
        return;
    if (auto d = delegate())
        d->videoScrubberViewEndedDragging(*this);
}

void MNTVideoScrubberView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView != m_strip.get())
        return;
    if (auto d = delegate())
        d->videoScrubberViewEndedDecelerating(*this);
}

void MNTVideoScrubberView::showTimeInLabel(const Time& t) { m_timeLabel->setText(stringFromCMTime(t, true)); }

void MNTVideoScrubberView::setCurrentTime(const Time& time) {
    m_currentTime = time;
    if (!m_videoProject)
        return;
    double s = time.seconds();
    // Negative times, and a strip without length, stay at offset 0; times past the end stop at the
    // full range.
    double offset = 0;
    if (m_totalLength > 0 && s >= 0 && s <= m_totalLength)
        offset = (s / m_totalLength) * scrollableRange();
    else if (m_totalLength > 0 && s > m_totalLength)
        offset = scrollableRange();
    m_strip->setContentOffset({ offset, 0 }, false);
    // Written last, so the label shows the requested time even if moving the strip has already put
    // one rounded to whole points there.
    showTimeInLabel(time);
}

void MNTVideoScrubberView::setCurrentTimeAnimated(const Time& time, bool animated) {
    if (!animated) {
        setCurrentTime(time);
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    ui::Animator::animate(0.15, 0, ui::AnimationOptionNone, [weak, time] {
        if (auto me = std::static_pointer_cast<MNTVideoScrubberView>(weak.lock()))
            me->setCurrentTime(time);
    });
}

// Applies the offset the strip already has, without animation, so its position does not change.
void MNTVideoScrubberView::killScroll() { m_strip->setContentOffset(m_strip->contentOffset(), false); }

void MNTVideoScrubberView::scrollSideways(double radians) {
    // One wheel step (5 degrees) moves 40 points, as the plain wheel does.
    double dx = radians / (M_PI / 36) * 40;
    ui::Point o = m_strip->contentOffset();
    // A strip narrower than the view has a negative range, and std::clamp requires its upper bound
    // not to be below the lower one.
    double maxX = std::max(0.0, scrollableRange());
    m_strip->setContentOffset({ std::clamp(o.x + dx, 0.0, maxX), o.y }, false);
}

void MNTVideoScrubberView::showVisibleThumbnails() {
    double w = bounds().size.width;
    double minX = m_strip->contentOffset().x;
    m_thumbnails->showRange(minX, minX + w, w);
    std::erase_if(m_waveforms, [](auto& wv) { return wv.expired(); });
    // Converts the strip's visible part into each waveform's own x and adds one view width on both
    // sides. With w = 320, offset 1000 and a waveform at 160, the visible part is 840 to 1160 and
    // the span 520 to 1480.
    for (auto& weak : m_waveforms)
        if (auto wave = weak.lock())
            wave->setVisibleSpan(minX - wave->frame().minX() - w, minX - wave->frame().minX() + 2 * w);
}

// Blocks -----------------------------------------------------------------------------------------

std::vector<std::shared_ptr<MNTClipBlockView>> MNTVideoScrubberView::blockViews() const {
    std::vector<std::shared_ptr<MNTClipBlockView>> out;
    // The row can also hold the length markers, which the cast filters out.
    for (auto& s : m_videoRow->subviews())
        if (auto b = std::dynamic_pointer_cast<MNTClipBlockView>(s))
            out.push_back(b);
    return out;
}

void MNTVideoScrubberView::thumbImagesBlockViewSelected(ui::GestureRecognizer& tap) {
    if (tap.state() != ui::GestureState::Ended)
        return;
    auto* raw = dynamic_cast<MNTClipBlockView*>(tap.view());
    if (!raw)
        return;
    auto block = std::static_pointer_cast<MNTClipBlockView>(raw->shared());
    // Must precede the two lines below, because it clears both the selected state and
    // m_selectedBlockView.
    deselectAllClipBlockViews();
    block->setSelected(true);
    m_selectedBlockView = block;
    if (auto d = delegate())
        d->videoScrubberViewSelectedVideoClip(*this, block->assetClip());
}

void MNTVideoScrubberView::deselectAllClipBlockViews() {
    for (auto& b : blockViews())
        b->setSelected(false);
    m_selectedBlockView.reset();
}

// Matches transitions only, by identifier, and ignores the second argument. A clip of another type
// therefore deselects all blocks, as would an identifier that no block has.
void MNTVideoScrubberView::makeClipBlockViewWithClip(const std::shared_ptr<MNTClip>& clip, bool) {
    if (!clip)
        return;
    for (auto& b : blockViews()) {
        bool match = b->assetClip() && b->assetClip()->clipID() == clip->clipID() && clip->type() == MNTClipTypeTransition;
        b->setSelected(match);
        if (match)
            m_selectedBlockView = b;
    }
}

void MNTVideoScrubberView::setSelectedClipBlockViewImage(const ui::Image& image) {
    // The pointer is weak, so once a reload has destroyed the block this does nothing.
    if (auto b = m_selectedBlockView.lock())
        b->setImage(image);
}

// Lists ------------------------------------------------------------------------------------------

std::vector<std::shared_ptr<MNTClip>> MNTVideoScrubberView::getClipsToShowOverScrubber() const {
    std::vector<std::shared_ptr<MNTClip>> out;
    if (!m_videoProject)
        return out;
    // The order here is the order in which the icons are added to the strip. Music clips are left
    // out because they have rows of their own.
    for (auto& c : m_videoProject->videoFXclips())
        out.push_back(c);
    for (auto& c : m_videoProject->soundFXClips())
        out.push_back(c);
    for (auto& c : m_videoProject->textClips())
        out.push_back(c);
    for (auto& c : m_videoProject->voiceClips())
        out.push_back(c);
    for (auto& c : m_videoProject->imageClips())
        out.push_back(c);
    return out;
}

std::vector<std::shared_ptr<MNTMusicClip>> MNTVideoScrubberView::getMusicClipsToShowOverScrubber() const {
    return m_videoProject ? m_videoProject->musicClips() : std::vector<std::shared_ptr<MNTMusicClip>> {};
}

// Stops thumbnail work and the display link while the view itself may live on. The destructor does
// the same for a view on which this was never called.
void MNTVideoScrubberView::invalidate() {
    cancelBuildingVideoBufferThumbs();
    m_displayLink->invalidate();
}
