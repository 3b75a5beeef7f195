/*
 * Offers overlays as a scrolling row of buttons with a strength slider, and reports each choice to
 * the delegate. The list comes from a catalogue of functions shared by all panels; its reply fills
 * m_overlays, and loadOverlayButtons() builds the row from it. A tapped overlay is selected at
 * once if it is already downloaded, otherwise after download() succeeds. A touch on the progress
 * overlay cancels a running download, with two flags carrying that from progressOverlayTouched()
 * to the download's final callback. Callbacks hold the panel weakly, so replies that arrive after
 * it is gone are dropped.
 */
#include "panels/MNTOverlaysView.hpp"

#include <algorithm>

#include "foundation/Dispatch.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/NRVUtilities.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "panels/MNTScrollAnimation.hpp"
#include "system/Reachability.hpp"
#include "ui/ImageView.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/ScrollView.hpp"

using namespace mntpanels;

namespace {
// Its functions may be empty, so each is tested before it is called. It has to be filled before a
// panel is made, because making one asks for the list straight away.
MNTOverlayCatalogue& catalogue() {
    static MNTOverlayCatalogue c;
    return c;
}

std::string downloadingStatus(int percent) {
    return formatInteger(localized("%d%% Downloading...\n\nTAP TO CANCEL"), percent);
}
}  // namespace

void MNTOverlaysView::setCatalogue(MNTOverlayCatalogue c) { catalogue() = std::move(c); }

std::shared_ptr<MNTOverlaysView> MNTOverlaysView::initWithOverlayClip(const std::shared_ptr<MNTOverlayClip>& overlayClip) {
    auto panel = ui::View::make<MNTOverlaysView>();
    // Must be set before the list is requested, since loadOverlayButtons() reads it to mark the
    // clip's overlay.
    panel->m_initialOverlayClip = overlayClip;
    // The list may arrive at once (a cached one) and build the buttons before the strength settings.
    panel->getOverlayList();
    if (overlayClip) {
        panel->m_strength.slider->setValue(overlayClip->strength());
    } else {
        // The strength sent along with the first chosen overlay, unless the slider is moved
        // before.
        panel->m_strength.slider->setValue(0.75);
        panel->m_strength.setShown(false);
    }
    panel->m_strength.showValue();
    std::weak_ptr<ui::View> weak = panel;
    panel->m_touchObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        ui::kProgressOverlayTouchNotification, nullptr, foundation::dispatch::mainQueue(), [weak](const foundation::Notification&) {
            if (auto self = std::static_pointer_cast<MNTOverlaysView>(weak.lock()))
                self->progressOverlayTouched();
        });
    return panel;
}

void MNTOverlaysView::setup() {
    MNTMenuToolView::setup();
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTOverlaysView::closeButtonTapped));
    m_closeButton->setTestId("overlays.done");
    addSubview(m_closeButton);
    m_titleLabel = label(localized("OVERLAYS"), 14, appColor(0), ui::TextAlignment::Center);
    addSubview(m_titleLabel);
    m_errorLabel = label(localized("Overlays can't be loaded, check your internet connection"), 15, appColor(0),
                         ui::TextAlignment::Center);
    m_errorLabel->setNumberOfLines(2);
    m_errorLabel->setAdjustsFontSizeToFitWidth(true);
    m_errorLabel->setHidden(true);
    m_errorLabel->setTestId("overlays.error");
    addSubview(m_errorLabel);
    m_listScrollView = ui::View::make<ui::ScrollView>();
    m_listScrollView->setShowsHorizontalScrollIndicator(false);
    m_listScrollView->setShowsVerticalScrollIndicator(false);
    m_listScrollView->setTestId("overlays.list");
    addSubview(m_listScrollView);
    m_strength = StrengthControls::add(*this, "overlays", weakAction(this, &MNTOverlaysView::strengthSliderValueChanged));
    m_strength.showValue();
    setNeedsLayout();
}

void MNTOverlaysView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_listScrollView->setFrame(ui::Rect::make(0, 40, w, 90));
    m_errorLabel->setFrame(ui::Rect::make(0, 40, w, 90));
    // The strength controls start at 135, just under the list, which ends at 40 + 90 = 130.
    m_strength.layout(w, 135);
}

// The reply may come before this method returns or much later; both ways pass through the same
// callback.
void MNTOverlaysView::getOverlayList() {
    std::weak_ptr<ui::View> weak = weak_from_this();
    auto done = [weak](std::optional<MNTOverlayList> list, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTOverlaysView>(weak.lock());
        if (!self || error || !list || list->empty())
            return;
        self->m_overlays = std::move(*list);
        self->loadOverlayButtons();
    };
    if (catalogue().list)
        catalogue().list(done);
    else
        done(std::nullopt, nrv_Error(NRVErrorCannotGetData));
}

void MNTOverlaysView::loadOverlayButtons() {
    // Everything but picture views goes (the row keeps its own).
    auto subviews = m_listScrollView->subviews();
    // The loop runs over a copy of the subview list, so removing views doesn't disturb it.
    for (auto& v : subviews)
        if (!dynamic_cast<ui::ImageView*>(v.get()))
            v->removeFromSuperview();
    m_buttons.clear();

    // The clip's overlay comes first, then an earlier choice, then the first entry of the list.
    if (m_initialOverlayClip)
        m_selectedOverlay = m_initialOverlayClip->overlay();
    else if (!m_selectedOverlay)
        m_selectedOverlay = m_overlays.empty() ? nullptr : m_overlays.front();

    if (m_overlays.empty()) {
        m_errorLabel->setHidden(false);
        m_strength.setShown(false);
        return;
    }
    auto self = std::static_pointer_cast<MNTOverlaysView>(shared());
    for (size_t i = 0; i < m_overlays.size(); ++i) {
        const auto& overlay = m_overlays[i];
        auto b = MNTMenuButton::initWithImageURL(overlay->imageURL(), { 70, 70 }, 5, overlay->name(), 2, ui::Color::clear());
        // Overlays are compared by name, so the clip's overlay is found even if it is a different
        // object from the list's entry. The index matters too, as a tap uses the button's tag to
        // look up m_overlays.
        placeRowButton(*b, i, "overlays", m_selectedOverlay && overlay->name() == m_selectedOverlay->name());
        b->setDelegate(self);
        m_listScrollView->addSubview(b);
        m_buttons.push_back(b);
        m_lastX = b->frame().maxX();
    }
    const double contentWidth = m_lastX + 15;
    // When the row has grown, it scrolls until the old right edge is at the left of the view,
    // which brings the added buttons in: growing from 390 to 465 scrolls to 390.
    if (m_previousLastX < m_lastX)
        MNTScrollAnimation::animateOffset(m_listScrollView, { m_previousLastX, 0 }, 0.5);
    m_previousLastX = m_lastX;
    m_listScrollView->setContentSize({ contentWidth, 90 });
    m_errorLabel->setHidden(true);
    m_strength.setShown(true);
    layoutIfNeeded();
}

// Unmarks all buttons and shows the slider only while an overlay is chosen, so m_selectedOverlay
// must be assigned before the call.
void MNTOverlaysView::setOverlaySelection() {
    for (auto& b : m_buttons)
        setRowButtonChosen(*b, false);
    m_strength.setShown(m_selectedOverlay != nullptr);
}

// The caller assigns m_selectedOverlay first; it is null when the first button clears the overlay,
// and the delegate is then told with that null. The old marks go before the new one is set, so one
// button stays marked.
void MNTOverlaysView::select(MNTMenuButton& button) {
    setOverlaySelection();
    setRowButtonChosen(button, true);
    if (auto d = delegate())
        d->overlaysViewSelectedOverlayStrength(*this, m_selectedOverlay, m_strength.slider->value());
}

void MNTOverlaysView::menuButtonTappedWithTag(MNTMenuButton& button, int) {
    const int tag = button.tag();
    // The tag serves as an index into m_overlays, so a value outside the list is ignored.
    if (tag < 0 || static_cast<size_t>(tag) >= m_overlays.size())
        return;
    // The first button clears the overlay whatever entry it shows.
    if (tag == 0) {
        m_selectedOverlay = nullptr;
        select(button);
        return;
    }
    auto overlay = m_overlays[static_cast<size_t>(tag)];
    if (overlay->isDownloaded()) {
        m_selectedOverlay = overlay;
        select(button);
        return;
    }
    // The connection is checked only on this path, so downloaded overlays can still be chosen
    // offline.
    if (!sys::Reachability::shared().isReachable()) {
        ui::ProgressOverlay::showError(localized("Internet Connection Required"));
        return;
    }
    download(overlay, tag);
}

void MNTOverlaysView::download(const std::shared_ptr<MNTOverlay>& overlay, int tag) {
    ui::ProgressOverlay::showWithStatus(downloadingStatus(0));
    std::weak_ptr<ui::View> weak = weak_from_this();
    // Posted to the main queue instead of called directly, so the delegate doesn't run in the
    // middle of this method when it is called on the main thread.
    foundation::dispatch::asyncMain([weak] {
        auto self = std::static_pointer_cast<MNTOverlaysView>(weak.lock());
        if (!self)
            return;
        if (auto d = self->delegate())
            d->overlaysViewOverlayDownloadStarted(*self);
    });
    // Leaves before m_downloading is set, so a touch on the error message cancels nothing.
    if (!catalogue().download) {
        ui::ProgressOverlay::showError(nrv_Error(NRVErrorDownloadFailed).message);
        return;
    }
    m_downloading = true;
    auto progress = [weak](int32_t percent) {
        auto self = std::static_pointer_cast<MNTOverlaysView>(weak.lock());
        // Progress that arrives after the end is dropped; otherwise it would bring the status back
        // over a finished download.
        if (self && self->m_downloading)
            ui::ProgressOverlay::showWithStatus(downloadingStatus(percent));
    };
    auto done = [weak, overlay, tag](bool success, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTOverlaysView>(weak.lock());
        if (!self)
            return;
        self->m_downloading = false;
        // The flag is copied and then cleared ahead of all the returns below, so a cancel can't
        // carry over into the next download.
        const bool canceled = self->m_isDownloadCanceled;
        self->m_isDownloadCanceled = false;
        // A cancel matters only if the download ends with an error: the status then closes without
        // a message. If the download finished before the cancel took hold, it counts as a success
        // and the overlay is selected.
        if (error) {
            if (canceled)
                ui::ProgressOverlay::dismiss();
            else
                ui::ProgressOverlay::showError(error->message);
            return;
        }
        if (!success) {
            ui::ProgressOverlay::showError(nrv_Error(NRVErrorDownloadFailed).message);
            return;
        }
        ui::ProgressOverlay::dismiss();
        // From now on a tap on this overlay selects it without a download.
        overlay->setIsDownloaded(true);
        self->m_selectedOverlay = overlay;
        // The button list may have been rebuilt meanwhile; the tag still names the same entry.
        if (static_cast<size_t>(tag) < self->m_buttons.size())
            self->select(*self->m_buttons[static_cast<size_t>(tag)]);
    };
    catalogue().download(overlay, progress, done);
}

void MNTOverlaysView::progressOverlayTouched() {
    // Only a running download can be cancelled; a touch on another wait must not arm the flag.
    if (!m_downloading)
        return;
    // Set before the catalogue is called, so a final callback that runs inside that call already
    // sees the cancel.
    m_isDownloadCanceled = true;
    if (catalogue().cancelDownload)
        catalogue().cancelDownload();
}

// Sends only the strength; the overlay it belongs to was reported earlier by select().
void MNTOverlaysView::strengthSliderValueChanged() {
    m_strength.showValue();
    if (auto d = delegate())
        d->overlaysViewChangedStrength(*this, m_strength.slider->value());
}

// Passes no overlay or strength, as both were reported when they changed.
void MNTOverlaysView::closeButtonTapped() {
    if (auto d = delegate())
        d->overlaysViewClosed(*this);
}

// Lets go of the touch observer made in initWithOverlayClip(). It does not ask the catalogue to
// cancel, so a running download may still finish and select its overlay.
void MNTOverlaysView::invalidate() { m_touchObserver.reset(); }
