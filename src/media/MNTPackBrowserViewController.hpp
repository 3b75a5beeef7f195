#pragma once
// What the sound-effect, video-effect and music browsers share: a card with a top bar (cancel
// button and title), an optional area under it, the pack bar with its horizontal strip of pack
// buttons, the item list of listing rows and the retry button over the list, and the loads of
// the pack list and the switch between packs. The browsers own the item loads, the previews and
// the choices. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.hpp"
#include <vector>

#include "av/AudioPlayer.hpp"
#include "editor/MNTBaseViewController.hpp"
#include "media/MNTListingTableViewCell.hpp"
#include "model/MNTContentManager.hpp"
#include "ui/CollectionView.hpp"
#include "ui/Label.hpp"
#include "ui/Ticker.hpp"

class MNTPackBrowserViewController : public MNTBaseViewController,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegate,
                                     public MNTListingTableViewCellDelegate {
public:
    static constexpr const char* kCellIdentifier = "musicCell";
    static constexpr double kRowHeight = 40;
    static constexpr double kTopBarHeight = 55;
    static constexpr double kPackBarHeight = 40;
    static constexpr double kPackSpacing = 15;
    static constexpr double kFadeStep = 0.02;
    static constexpr double kReloadDelay = 0.25;

    ~MNTPackBrowserViewController() override;

    // Where the preview players play and which clock they read (tests: the null sink and a
    // manual clock).
    static void setAudioPlayerOptionsForTesting(std::optional<av::AudioPlayer::Options> options);
    static av::AudioPlayer::Options audioPlayerOptions();

    ui::Button* cancelButton() const { return m_cancelButton.get(); }
    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::View* topBarContainerView() const { return m_topBarContainerView.get(); }
    ui::View* menuContainerView() const { return m_menuContainerView.get(); }
    ui::ScrollView* packScrollView() const { return m_packScrollView.get(); }
    ui::TableView* tableView() const { return m_tableView.get(); }
    ui::Button* internetConnectionRetryButton() const { return m_internetConnectionRetryButton.get(); }
    const std::vector<std::shared_ptr<ui::Button>>& packButtonArray() const { return m_packButtonArray; }
    ui::Button* selectedPackButton() const { return m_selectedPackButton.get(); }
    std::optional<ui::IndexPath> selectedIndexPath() const { return m_selectedIndexPath; }
    // The catalogue's packs as last loaded, and the one whose items the list shows.
    const MNTProductList& packs() const { return m_packs; }
    std::shared_ptr<MNTShopProduct> selectedPack() const { return m_selectedPack; }
    ui::DisplayLink* displayLink() const { return m_displayLink.get(); }
    bool firstLaunch() const { return m_firstLaunch; }
    bool isTableViewScrolling() const { return m_isTableViewScrolling; }
    // The strip's width as its layout gives it (the width constraint).
    double packScrollViewWidth() const { return m_packStripWidth; }
    // The listing row shown for a row, or null.
    std::shared_ptr<MNTListingTableViewCell> cellAt(int row) const;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

    // Table data source and delegate.
    int numberOfItems(ui::CollectionView& cv, int section) override { return itemCount(); }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void didDeselectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override { m_isTableViewScrolling = true; }
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override { m_isTableViewScrolling = false; }

    void cancelButtonTapped() { dismissViewController(); }
    // Loads the pack list again when the network is back; the button stays while it is not.
    void internetConnectionRetryButtonTapped();

protected:
    // The title key and the height of the area between the top bar and the pack bar.
    MNTPackBrowserViewController(std::string titleKey, double headerHeight);

    virtual void createAndPlaceSubViews();
    // Loads the pack list (on the first appearance and on a retry).
    virtual void loadPacks() = 0;
    // Loads the selected pack's items into the list.
    virtual void updateTable() = 0;
    // Empties the item list (a pack list without packs).
    virtual void clearItems() = 0;
    // Stops the preview that plays, if any.
    virtual void stopPreview() = 0;
    virtual int itemCount() const = 0;
    // Fills a row (status, title, progress) before it fades in.
    virtual void configureCell(MNTListingTableViewCell& cell, int row) = 0;
    virtual void packButtonTapped(ui::Button& button) = 0;
    // The widest the strip may be; the screen's width unless a browser says otherwise.
    virtual double maximumStripWidth() const;
    virtual void displayLinkCallback() = 0;
    // The header area's views (the video player); laid out under the top bar.
    virtual void layoutHeader(const ui::Rect& area) {}

    // Empties the strip, then lays out one button per pack name; the strip's width becomes the
    // smaller of its content width and the maximum, centred in the pack bar.
    void buildPackStrip(const std::vector<std::string>& names);
    // Title colours: every button app colour 1, the chosen one app colour 2.
    void selectPackButton(ui::Button* button);
    // Stops the list's scrolling where it stands (one point up and left, then back).
    void stopListScrolling();
    // Fades the visible rows out, the lowest first.
    void fadeOutVisibleRows();
    // Offline with no cached list: the retry button, and false. Otherwise the overlay while an
    // uncached list loads, then one strip button per pack, the first pack selected and its items
    // loaded (an empty list when there is no pack).
    bool loadPackList(bool cached, void (*load)(MNTProductsCompletion));
    // Takes the selected button's pack as the selected pack; false when there is none.
    bool takeSelectedPack();
    // A finished list load: its error shown and false, or the overlay and the retry button
    // hidden and true.
    bool acceptLoadAnswer(const std::optional<foundation::Error>& error);
    // A pack tap: the list stops, the selection and the preview end, the rows fade out and the
    // pack's items load after kReloadDelay.
    void switchToPack(ui::Button& button);
    // Once the screen begins to close, answers that come later are dropped. False when it had
    // already begun.
    bool beginClosing();
    bool isClosed() const { return m_closed; }
    void setRetryVisible(bool visible) { m_internetConnectionRetryButton->setHidden(!visible); }
    // A failed list load: offline shows the retry button, anything else the error. True when
    // there was an error to show.
    bool showLoadError(const std::optional<foundation::Error>& error);
    void reloadListToTop();
    void setSelectedIndexPath(std::optional<ui::IndexPath> ip) { m_selectedIndexPath = ip; }
    void setPreviewProgress(double percent);
    void pauseDisplayLink() { m_displayLink->setPaused(true); }
    void runDisplayLink() { m_displayLink->setPaused(false); }
    void invalidateDisplayLink() { m_displayLink->setPaused(true); m_displayLink->invalidate(); }
    ui::View* headerContainer() const { return m_headerContainer.get(); }
    std::shared_ptr<MNTListingTableViewCellDelegate> cellDelegate();

private:
    void showPacks(MNTProductList packs);

    std::string m_titleKey;
    double m_headerHeight { 0 };
    bool m_firstLaunch { true };
    bool m_closed { false };
    MNTProductList m_packs;
    std::shared_ptr<MNTShopProduct> m_selectedPack;
    bool m_isTableViewScrolling { false };
    double m_packStripWidth { 0 };
    std::optional<ui::IndexPath> m_selectedIndexPath;
    std::shared_ptr<ui::DisplayLink> m_displayLink;
    std::shared_ptr<ui::Timer> m_reloadTimer;

    std::shared_ptr<ui::View> m_topBarContainerView;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::View> m_headerContainer;
    std::shared_ptr<ui::View> m_menuContainerView;
    std::shared_ptr<ui::ScrollView> m_packScrollView;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_internetConnectionRetryButton;
    std::vector<std::shared_ptr<ui::Button>> m_packButtonArray;
    std::shared_ptr<ui::Button> m_selectedPackButton;
};

// The localized title of a row: every word capitalised.
std::string MNTListingTitle(const std::string& name);
