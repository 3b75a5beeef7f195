/*
 * Builds a horizontal row of filter buttons and fills in their pictures in the background. The
 * factory and setup leave the row empty; it appears once reloadFilterButtons is called. That
 * rebuild starts one task per button on a global queue. The tasks share a single grabbed frame and
 * hand their bitmaps back to the main queue, where a generation number decides whether they still
 * count. Taps and slider moves update the controls first and then go to the delegate, which is
 * held weakly and may be gone.
 */
#include "panels/MNTFiltersView.hpp"

#include <algorithm>
#include <mutex>

#include "engine/MNTImageFiltersHandler.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "imaging/Context.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoFilter.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/ImageView.hpp"
#include "ui/ScrollView.hpp"

using namespace mntpanels;

namespace {

// The first frame of one build, grabbed by whichever thumbnail task needs it first.
struct SourceFrame {
    explicit SourceFrame(av::AssetPtr a) : asset(std::move(a)) {}
    // The lock is held during the grab, so tasks that come meanwhile wait and then share the same
    // frame. Null without an asset.
    imaging::ImagePtr get() {
        std::lock_guard<std::mutex> lock(mutex);
        // The flag, not the frame, records the attempt: a grab that gave null is not repeated by
        // the next task.
        if (!grabbed && asset) {
            frame = MNTVideoHandler::getCIImageOfVideoAsset(asset, foundation::Time::makeWithSeconds(0, 600), { 200, 200 });
            grabbed = true;
        }
        return frame;
    }
    // Guards grabbed and frame; asset is set by the constructor and only read afterwards.
    std::mutex mutex;
    av::AssetPtr asset;
    bool grabbed { false };
    imaging::ImagePtr frame;
};

// The filter's picture of the frame as a bitmap image; none for a name with no filter.
ui::Image thumbnail(const MNTVideoFilter& filter, const imaging::ImagePtr& frame) {
    // A project with no clip, or a failed grab, ends here and the button stays without a picture.
    if (!frame)
        return nullptr;
    imaging::ImagePtr image = filter.filterName() == "None" ? frame : MNTImageFiltersHandler::sharedManager().applyVideoFilter(filter, frame);
    if (!image)
        return nullptr;
    // An infinite or empty extent gives no usable bitmap size, so the source frame's rectangle is
    // taken instead.
    foundation::Rect bounds = image->isInfinite() || image->extent().isEmpty() ? frame->extent() : image->extent();
    // Rounded up so that a fractional edge keeps its pixels: 199.5 by 112.3 gives a bitmap of 200
    // by 113.
    const int w = static_cast<int>(std::ceil(bounds.size.width)), h = static_cast<int>(std::ceil(bounds.size.height));
    auto bitmap = imaging::Bitmap::create(w, h);
    if (!bitmap)
        return nullptr;
    // One context serves all thumbnails. A function's static is initialised once even when several
    // tasks get here together.
    static const std::shared_ptr<imaging::Context> context = imaging::Context::create();
    // The rectangle keeps the extent's own origin, which need not be 0, 0.
    if (!context->render(image, *bitmap, foundation::Rect::make(bounds.origin.x, bounds.origin.y, w, h)).ok())
        return nullptr;
    return draw::Image::fromRGBA(w, h, bitmap->data.data(), bitmap->rowBytes);
}

}  // namespace

// Uses the slider right after make, so setup must have run by then. Without a filter clip the
// slider starts at 0.75 and stays hidden until a filter is chosen.
std::shared_ptr<MNTFiltersView> MNTFiltersView::initWithVideoFilterClip(const std::shared_ptr<MNTVideoFilterClip>& filterClip,
                                                                        const std::shared_ptr<MNTVideoProject>& project) {
    auto panel = ui::View::make<MNTFiltersView>();
    panel->m_filterClip = filterClip;
    panel->m_videoProject = project;
    panel->m_filters = MNTContentManager::getFilters();
    if (filterClip) {
        panel->m_strength.slider->setValue(filterClip->strength());
    } else {
        panel->m_strength.slider->setValue(0.75);
        panel->m_strength.setShown(false);
    }
    panel->m_strength.showValue();
    return panel;
}

void MNTFiltersView::setup() {
    MNTMenuToolView::setup();
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTFiltersView::closeButtonTapped));
    m_closeButton->setTestId("filters.done");
    addSubview(m_closeButton);
    m_titleLabel = label(localized("FILTERS"), 14, appColor(0), ui::TextAlignment::Center);
    addSubview(m_titleLabel);
    m_listScrollView = ui::View::make<ui::ScrollView>();
    m_listScrollView->setShowsHorizontalScrollIndicator(false);
    m_listScrollView->setShowsVerticalScrollIndicator(false);
    m_listScrollView->setTestId("filters.list");
    addSubview(m_listScrollView);
    m_strength = StrengthControls::add(*this, "filters", weakAction(this, &MNTFiltersView::strengthSliderValueChanged));
    setNeedsLayout();
}

// The list ends at 40 + 90 = 130, which leaves 5 above the strength controls at 135.
void MNTFiltersView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_listScrollView->setFrame(ui::Rect::make(0, 40, w, 90));
    m_strength.layout(w, 135);
}

// Buttons are made in the order of m_filters; startThumbnails pairs the two lists by index, and a
// tap uses the button's tag as an index into m_filters.
void MNTFiltersView::reloadFilterButtons() {
    for (auto& b : m_buttons)
        b->removeFromSuperview();
    m_buttons.clear();

    auto initial = m_filterClip ? m_filterClip->videoFilter() : nullptr;
    auto self = std::static_pointer_cast<MNTFiltersView>(shared());
    for (size_t i = 0; i < m_filters.size(); ++i) {
        const auto& filter = m_filters[i];
        auto b = MNTMenuButton::initWithImage(nullptr, { 70, 70 }, 5, filter->name(), 2, ui::Color::clear());
        // The current filter is matched by name, so the clip's filter object need not be the one
        // in the catalogue.
        placeRowButton(*b, i, "filters", initial && filter->name() == initial->name());
        b->setDelegate(self);
        m_listScrollView->addSubview(b);
        m_buttons.push_back(b);
    }
    // Room for 10 at the start and 80 per button (70 and a gap of 10): 12 buttons give 970.
    m_listScrollView->setContentSize({ 10 + 80.0 * static_cast<double>(m_buttons.size()), 90 });
    startThumbnails();
}

void MNTFiltersView::startThumbnails() {
    const uint64_t generation = ++m_generation;
    // Set to the full count rather than added to, because results of an earlier build return
    // before they lower it.
    m_pendingThumbnails = static_cast<int>(m_buttons.size());
    av::AssetPtr asset;
    if (m_videoProject && !m_videoProject->videoClips().empty())
        asset = m_videoProject->videoClips().front()->asset();
    auto source = std::make_shared<SourceFrame>(asset);
    // The tasks can outlast the panel; weak pointers let the panel and its buttons go meanwhile.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        std::weak_ptr<MNTMenuButton> weakButton = m_buttons[i];
        // The task holds its own pointer to the filter and so never reads m_filters off the main
        // thread.
        auto filter = m_filters[i];
        foundation::dispatch::globalQueue(foundation::dispatch::Priority::High)->async([=] {
            ui::Image image = thumbnail(*filter, source->get());
            // The counter, the generation and the buttons are touched on the main queue, so they
            // need no lock.
            foundation::dispatch::asyncMain([=] {
                auto self = std::static_pointer_cast<MNTFiltersView>(weakSelf.lock());
                // A picture of an earlier build is dropped: its button has left the list.
                if (!self || self->m_generation != generation)
                    return;
                // Lowered even when there is no picture, so the count reaches 0 after the build's
                // last task.
                --self->m_pendingThumbnails;
                auto button = weakButton.lock();
                if (button && image)
                    button->imageView()->setImage(image);
            });
        });
    }
}

// The index comes from the button's own tag; the second argument is unused. A tag outside the list
// changes and reports nothing.
void MNTFiltersView::menuButtonTappedWithTag(MNTMenuButton& button, int) {
    const int tag = button.tag();
    if (tag < 0 || static_cast<size_t>(tag) >= m_filters.size())
        return;
    // Cleared first, so that the first button leaves it null and the delegate receives a null
    // filter.
    m_selectedFilter = nullptr;
    for (auto& b : m_buttons)
        setRowButtonChosen(*b, false);
    setRowButtonChosen(button, true);
    // The first button stands for no filter.
    if (tag > 0)
        m_selectedFilter = m_filters[static_cast<size_t>(tag)];
    m_strength.setShown(m_selectedFilter != nullptr);
    if (auto d = delegate())
        d->filtersViewSelectedFilterStrength(*this, m_selectedFilter, m_strength.slider->value());
}

void MNTFiltersView::strengthSliderValueChanged() {
    // Comes before the delegate check, so the shown value follows the slider with no delegate too.
    m_strength.showValue();
    if (auto d = delegate())
        d->filtersViewChangedStrength(*this, m_strength.slider->value());
}

void MNTFiltersView::closeButtonTapped() {
    if (auto d = delegate())
        d->filtersViewClosed(*this);
}
