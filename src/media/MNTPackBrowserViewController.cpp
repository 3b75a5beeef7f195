/*
 * Runs a screen with a strip of packs above a list of items that can be previewed. The first
 * appearance calls loadPacks; loadPackList checks the connection and hands the answer to
 * showPacks, which builds the strip, selects the first pack and calls updateTable. Tapping another
 * pack goes through switchToPack, which stops the preview, fades the rows and reloads after a
 * short delay. The selected button's tag links the strip to m_packs, and m_selectedIndexPath
 * decides which row receives preview progress. Asynchronous callbacks hold the screen weakly, and
 * load answers are dropped once m_closed is set.
 */
#include "media/MNTPackBrowserViewController.hpp"

#include <algorithm>

#include "editor/MNTAppStyle.hpp"
#include "editor/MNTMenuButton.hpp"
#include "foundation/Format.hpp"
#include "model/MNTShopProduct.hpp"
#include "system/Reachability.hpp"
#include "ui/Animation.hpp"
#include "ui/ProgressOverlay.hpp"

namespace {

std::optional<av::AudioPlayer::Options>& testOptions() {
    static std::optional<av::AudioPlayer::Options> options;
    return options;
}

// Measures with a throwaway label, so the width agrees with how a button's title label lays out
// the same text. The huge bounds keep the text from being wrapped or cut.
double textWidth(const std::string& text, const ui::Font& font) {
    auto probe = ui::View::make<ui::Label>();
    probe->setFont(font);
    probe->setText(text);
    return probe->sizeThatFits({ 1e9, 1e9 }).width;
}

}  // namespace

std::string MNTListingTitle(const std::string& name) { return MNTCapitalizedWords(name); }

void MNTPackBrowserViewController::setAudioPlayerOptionsForTesting(std::optional<av::AudioPlayer::Options> options) {
    testOptions() = std::move(options);
}

av::AudioPlayer::Options MNTPackBrowserViewController::audioPlayerOptions() { return testOptions().value_or(av::AudioPlayer::Options {}); }

MNTPackBrowserViewController::MNTPackBrowserViewController(std::string titleKey, double headerHeight)
    : MNTBaseViewController(true), m_titleKey(std::move(titleKey)), m_headerHeight(headerHeight) {
    setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // The link holds the screen weakly: it never keeps a closed screen alive.
    m_displayLink = ui::DisplayLink::make([this](ui::DisplayLink& link) {
        if (link.isValid())
            displayLinkCallback();
    });
}

MNTPackBrowserViewController::~MNTPackBrowserViewController() {
    // The link's callback uses this directly, so the link must not fire once the screen is gone.
    m_displayLink->invalidate();
    if (m_reloadTimer)
        m_reloadTimer->invalidate();
}

std::shared_ptr<MNTListingTableViewCellDelegate> MNTPackBrowserViewController::cellDelegate() {
    // Shares ownership with the screen but points to its delegate base, so no separate object is
    // needed. The cells keep it weakly, which avoids a cycle between screen and cells. The screen
    // must already be held by a shared_ptr.
    return std::shared_ptr<MNTListingTableViewCellDelegate>(shared_from_this(), this);
}

void MNTPackBrowserViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    v->setBackgroundColor(ui::Color::clear());
    mntstyle::styleCard(*v, mntstyle::appColor(2));
    createAndPlaceSubViews();
}

void MNTPackBrowserViewController::createAndPlaceSubViews() {
    auto v = view();
    m_topBarContainerView = ui::View::make();
    m_topBarContainerView->setBackgroundColor(ui::rgba(0, 0, 0, 0.3));
    m_topBarContainerView->setShadowColor(ui::Color::black());
    m_topBarContainerView->setShadowOpacity(1);
    m_topBarContainerView->setShadowOffset({ 0, 2 });
    m_topBarContainerView->setShadowRadius(2);

    m_titleLabel = ui::View::make<ui::Label>();
    m_titleLabel->setText(MNTConstants::getLocalizedString(m_titleKey));
    m_titleLabel->setFont(mntstyle::appFont(20));
    m_titleLabel->setTextColor(mntstyle::appColor(0));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_topBarContainerView->addSubview(m_titleLabel);

    m_cancelButton = ui::View::make<ui::Button>();
    m_cancelButton->setTestId("cancelButton");
    m_cancelButton->setTitle(MNTConstants::getLocalizedString("CANCEL"));
    m_cancelButton->titleLabel()->setFont(mntstyle::appFont(16));
    m_cancelButton->setTitleColor(mntstyle::appColor(1));
    m_cancelButton->titleLabel()->setTextAlignment(ui::TextAlignment::Left);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_cancelButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<MNTPackBrowserViewController>(weak.lock()))
            self->cancelButtonTapped();
    });
    m_topBarContainerView->addSubview(m_cancelButton);

    m_headerContainer = ui::View::make();
    m_headerContainer->setBackgroundColor(ui::Color::clear());

    m_menuContainerView = ui::View::make();
    m_menuContainerView->setBackgroundColor(ui::rgba(0, 0, 0, 0.2));
    m_packScrollView = ui::View::make<ui::ScrollView>();
    m_packScrollView->setBackgroundColor(ui::Color::clear());
    m_packScrollView->setClipsToBounds(true);
    m_packScrollView->setShowsHorizontalScrollIndicator(false);
    m_packScrollView->setShowsVerticalScrollIndicator(false);
    m_menuContainerView->addSubview(m_packScrollView);

    m_tableView = ui::View::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->registerClass<MNTListingTableViewCell>(kCellIdentifier);
    auto self = std::static_pointer_cast<MNTPackBrowserViewController>(shared_from_this());
    m_tableView->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(self, static_cast<ui::CollectionViewDataSource*>(this)));
    m_tableView->setCollectionDelegate(std::shared_ptr<ui::CollectionViewDelegate>(self, static_cast<ui::CollectionViewDelegate*>(this)));

    m_internetConnectionRetryButton = ui::View::make<ui::Button>();
    m_internetConnectionRetryButton->setTestId("retryButton");
    m_internetConnectionRetryButton->setTitle(foundation::format("%s\n\n%s", MNTConstants::getLocalizedString("Internet Connection Required").c_str(),
                                                                 MNTConstants::getLocalizedString("TAP TO RETRY").c_str()));
    m_internetConnectionRetryButton->titleLabel()->setFont(mntstyle::appFont(20));
    // Zero means no line limit, needed because the title contains a blank line between its two
    // texts.
    m_internetConnectionRetryButton->titleLabel()->setNumberOfLines(0);
    m_internetConnectionRetryButton->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
    m_internetConnectionRetryButton->setTitleColor(mntstyle::appColor(1));
    m_internetConnectionRetryButton->setHidden(true);
    m_internetConnectionRetryButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<MNTPackBrowserViewController>(weak.lock()))
            self->internetConnectionRetryButtonTapped();
    });

    // Later views lie on top: the retry button covers the table, whose frame it shares, and the
    // top bar comes last so that its shadow falls on the header.
    v->addSubview(m_headerContainer);
    v->addSubview(m_menuContainerView);
    v->addSubview(m_tableView);
    v->addSubview(m_internetConnectionRetryButton);
    v->addSubview(m_topBarContainerView);
}

// view() is not const, hence the cast. The result caps the strip's width.
double MNTPackBrowserViewController::maximumStripWidth() const { return const_cast<MNTPackBrowserViewController*>(this)->view()->bounds().width(); }

void MNTPackBrowserViewController::viewDidLayoutSubviews() {
    ui::Rect b = view()->bounds();
    double w = b.width();
    m_topBarContainerView->setFrame(ui::Rect::make(0, 0, w, kTopBarHeight));
    m_titleLabel->setFrame(m_topBarContainerView->bounds());
    m_cancelButton->setFrame(ui::Rect::make(10, 2.5, 70, 50));
    ui::Rect header = ui::Rect::make(0, kTopBarHeight, w, m_headerHeight);
    m_headerContainer->setFrame(header);
    layoutHeader(ui::Rect::make(0, 0, w, m_headerHeight));
    double barY = kTopBarHeight + m_headerHeight;
    m_menuContainerView->setFrame(ui::Rect::make(0, barY, w, kPackBarHeight));
    // A strip narrower than the cap is centred, a wider one scrolls: in a 400-point view a
    // 200-point strip starts at x 100, while one of 600 points is cut to 400 and starts at 0. The
    // cap is applied again here because the view may have become narrower since the strip was
    // built.
    double stripWidth = std::min(m_packStripWidth, maximumStripWidth());
    m_packScrollView->setFrame(ui::Rect::make((w - stripWidth) / 2, 0, stripWidth, kPackBarHeight));
    double listY = barY + kPackBarHeight;
    // A view too short for the bars leaves the list with height 0 instead of a negative one.
    ui::Rect list = ui::Rect::make(0, listY, w, std::max(0.0, b.height() - listY));
    m_tableView->setFrame(list);
    m_internetConnectionRetryButton->setFrame(list);
}

void MNTPackBrowserViewController::viewDidAppear(bool animated) {
    MNTBaseViewController::viewDidAppear(animated);
    // The screen can appear again after covering another or being covered, and must not load its
    // packs a second time.
    if (!m_firstLaunch)
        return;
    m_firstLaunch = false;
    loadPacks();
}

void MNTPackBrowserViewController::buildPackStrip(const std::vector<std::string>& names) {
    // The old buttons have to leave the scroll view too; clearing the array alone would leave them
    // on screen under the new ones.
    for (auto& b : m_packButtonArray)
        b->removeFromSuperview();
    m_packButtonArray.clear();
    m_selectedPackButton.reset();
    ui::Font font = mntstyle::appFont(14);
    double x = 0;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    for (size_t i = 0; i < names.size(); ++i) {
        auto button = ui::View::make<ui::Button>();
        std::string title = MNTConstants::getLocalizedString(names[i]);
        button->setTitle(title);
        button->titleLabel()->setFont(font);
        button->setTitleColor(mntstyle::appColor(1));
        button->setBackgroundColor(ui::Color::clear());
        // The tag is the pack's index in m_packs; takeSelectedPack depends on it, so the names
        // must come in the same order as the packs.
        button->setTag(static_cast<int>(i));
        button->setTestId(foundation::format("packButton%zu", i));
        double width = textWidth(title, font);
        button->setFrame(ui::Rect::make(x, 0, width, kPackBarHeight));
        x += width + kPackSpacing;
        button->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::dynamic_pointer_cast<MNTPackBrowserViewController>(weak.lock()))
                self->packButtonTapped(static_cast<ui::Button&>(c));
        });
        m_packScrollView->addSubview(button);
        m_packButtonArray.push_back(button);
    }
    // The right edge of the last button leaves out the spacing added after it: widths 40 and 60
    // give 100 plus one spacing, not two.
    double contentWidth = m_packButtonArray.empty() ? 0 : m_packButtonArray.back()->frame().maxX();
    m_packScrollView->setContentSize({ contentWidth, kPackBarHeight });
    m_packScrollView->setContentOffset({ 0, 0 });
    m_packStripWidth = std::min(contentWidth, maximumStripWidth());
    view()->setNeedsLayout();
    // Applies the new strip width before returning instead of waiting for the next layout pass.
    view()->layoutIfNeeded();
}

void MNTPackBrowserViewController::selectPackButton(ui::Button* button) {
    // A button that is not in the strip, or null, leaves nothing selected and every title in the
    // normal colour.
    m_selectedPackButton.reset();
    for (auto& b : m_packButtonArray) {
        b->setTitleColor(mntstyle::appColor(1));
        if (b.get() == button)
            m_selectedPackButton = b;
    }
    if (m_selectedPackButton)
        m_selectedPackButton->setTitleColor(mntstyle::appColor(2));
}

void MNTPackBrowserViewController::stopListScrolling() {
    ui::Point o = m_tableView->contentOffset();
    // Moving the list by one point and back without animation ends a scroll in progress; the
    // offset finishes where it was.
    m_tableView->setContentOffset({ o.x - 1, o.y - 1 }, false);
    m_tableView->setContentOffset(o, false);
}

void MNTPackBrowserViewController::fadeOutVisibleRows() {
    // Sorted first, because the delays below depend on each row's position.
    auto rows = m_tableView->indexPathsForVisibleItems();
    std::sort(rows.begin(), rows.end());
    size_t n = rows.size();
    for (size_t k = 0; k < n; ++k)
        if (auto cell = std::dynamic_pointer_cast<MNTListingTableViewCell>(m_tableView->cellForItem(rows[k])))
            cell->show(false, true, static_cast<double>(n - k) * kFadeStep);
}

void MNTPackBrowserViewController::switchToPack(ui::Button& button) {
    stopListScrolling();
    // Cleared before the preview stops, so a late setPreviewProgress finds no row to draw in.
    m_selectedIndexPath.reset();
    m_tableView->selectItem(std::nullopt, false, ui::ScrollPosition::None);
    pauseDisplayLink();
    stopPreview();
    selectPackButton(&button);
    fadeOutVisibleRows();
    // Only the last tap counts: choosing pack B before the delay for pack A has run out cancels
    // A's reload, and the list loads once, for B.
    if (m_reloadTimer)
        m_reloadTimer->invalidate();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_reloadTimer = ui::Timer::scheduled(kReloadDelay, false, [weak](ui::Timer&) {
        if (auto self = std::static_pointer_cast<MNTPackBrowserViewController>(weak.lock()))
            self->updateTable();
    });
}

bool MNTPackBrowserViewController::loadPackList(bool cached, void (*load)(MNTProductsCompletion)) {
    // Being offline is no obstacle when the answer is cached. False means that no load was started
    // and the retry button is showing.
    if (!sys::Reachability::shared().isReachable() && !cached) {
        setRetryVisible(true);
        return false;
    }
    setRetryVisible(false);
    // The overlay is for waits on the network; a cached answer goes without it.
    if (!cached)
        ui::ProgressOverlay::show();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    load([weak](std::optional<MNTProductList> packs, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTPackBrowserViewController>(weak.lock());
        // The order matters: a screen that is gone or closing is left alone before
        // acceptLoadAnswer touches the overlay or the retry button.
        if (!self || self->m_closed || !self->acceptLoadAnswer(error))
            return;
        // An answer with neither packs nor error is shown as an empty list.
        self->showPacks(packs.value_or(MNTProductList {}));
    });
    return true;
}

void MNTPackBrowserViewController::showPacks(MNTProductList packs) {
    // Replaced together with the strip, since the button tags index this list.
    m_packs = std::move(packs);
    std::vector<std::string> names;
    for (const auto& p : m_packs)
        names.push_back(p->name());
    // A retry after a successful load starts from an empty strip.
    buildPackStrip(names);
    if (m_packButtonArray.empty()) {
        // No pack to select: an empty list.
        m_selectedPack.reset();
        clearItems();
        reloadListToTop();
        return;
    }
    selectPackButton(m_packButtonArray.front().get());
    // The first pack loads straight away; with no old rows to fade out, it needs no reload delay.
    updateTable();
}

bool MNTPackBrowserViewController::takeSelectedPack() {
    auto button = m_selectedPackButton;
    // The bounds check protects the index below. On false, m_selectedPack keeps its earlier value,
    // so callers must look at the result.
    if (!button || button->tag() < 0 || button->tag() >= static_cast<int>(m_packs.size()))
        return false;
    m_selectedPack = m_packs[button->tag()];
    return true;
}

bool MNTPackBrowserViewController::acceptLoadAnswer(const std::optional<foundation::Error>& error) {
    // showLoadError has already dealt with the overlay when it returns true, so only success
    // dismisses it here.
    if (showLoadError(error))
        return false;
    ui::ProgressOverlay::dismiss();
    setRetryVisible(false);
    return true;
}

void MNTPackBrowserViewController::internetConnectionRetryButtonTapped() {
    bool reachable = sys::Reachability::shared().isReachable();
    // While still offline the button stays up for another try; once reachable it is hidden before
    // the packs are loaded again.
    setRetryVisible(!reachable);
    if (reachable)
        loadPacks();
}

bool MNTPackBrowserViewController::beginClosing() {
    // Only the first call returns true, so a second tap during the closing animation cannot close
    // the screen twice.
    if (m_closed)
        return false;
    m_closed = true;
    return true;
}

void MNTPackBrowserViewController::reloadListToTop() {
    // The selection is dropped before the reload, since the same row may hold a different item
    // afterwards.
    m_tableView->selectItem(std::nullopt, false, ui::ScrollPosition::None);
    m_tableView->reloadData();
    m_tableView->setContentOffset({ 0, 0 }, false);
    m_tableView->layoutIfNeeded();
}

std::shared_ptr<MNTListingTableViewCell> MNTPackBrowserViewController::cellAt(int row) const {
    return std::dynamic_pointer_cast<MNTListingTableViewCell>(m_tableView->cellForItem(ui::IndexPath::make(row)));
}

std::shared_ptr<ui::CollectionViewCell> MNTPackBrowserViewController::cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MNTListingTableViewCell>(cv.dequeueReusableCell(kCellIdentifier, ip));
    if (!cell)
        return nullptr;
    cell->setRowNumber(ip.row());
    cell->setDelegate(cellDelegate());
    // A reused cell still carries its previous item's alpha and bar, so both are reset before the
    // new item is configured.
    cell->setAlpha(0);
    cell->setPlayingPercent(0);
    configureCell(*cell, ip.row());
    // Rows appear from the top down: row 0 waits one fade step, row 3 waits four. During scrolling
    // a row shows at once, as the delays would otherwise leave gaps under the finger.
    cell->show(true, !m_isTableViewScrolling, (ip.row() + 1) * kFadeStep);
    return cell;
}

std::optional<ui::Size> MNTPackBrowserViewController::sizeForItem(ui::CollectionView& cv, const ui::IndexPath&) {
    return ui::Size { cv.bounds().width(), kRowHeight };
}

void MNTPackBrowserViewController::didDeselectItem(ui::CollectionView&, const ui::IndexPath&) {
    if (m_selectedIndexPath)
        if (auto cell = cellAt(m_selectedIndexPath->row()))
            cell->setSelected(false);
}

void MNTPackBrowserViewController::setPreviewProgress(double percent) {
    // Progress without a selected row is ignored, as happens after switchToPack has cleared the
    // selection.
    if (!m_selectedIndexPath)
        return;
    if (auto cell = cellAt(m_selectedIndexPath->row()))
        cell->setPlayingPercent(percent);
}

// Tells whether there was an error, so true means the load failed and has been reported.
bool MNTPackBrowserViewController::showLoadError(const std::optional<foundation::Error>& error) {
    if (!error)
        return false;
    // The backend reader's offline refusal.
    constexpr long kOfflineErrorCode = 100;
    // Being offline is shown on the screen itself, with the retry button in place of the overlay.
    // Any other error appears as a message in the overlay and leaves the retry button as it was.
    if (error->code == kOfflineErrorCode) {
        setRetryVisible(true);
        ui::ProgressOverlay::dismiss();
    } else {
        ui::ProgressOverlay::showError(error->message);
    }
    return true;
}
