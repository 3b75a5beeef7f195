#pragma once
// The row of the sound-effect, video-effect and music lists: the item's title, a bar that fills
// from the left while the item's preview plays, and an action button whose image tells whether
// the item can be added now (2) or must be downloaded first (3). Main thread only.
#include <atomic>
#include <memory>

#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"

class MNTListingTableViewCell;

class MNTListingTableViewCellDelegate {
public:
    virtual ~MNTListingTableViewCellDelegate() = default;
    virtual void listingTableViewCellSelectedRowNumber(MNTListingTableViewCell& cell, int rowNumber) {}
};

class MNTListingTableViewCell : public ui::CollectionViewCell {
public:
    static constexpr int kStatusAdd = 2;
    static constexpr int kStatusDownload = 3;

    std::shared_ptr<MNTListingTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTListingTableViewCellDelegate>& d) { m_delegate = d; }
    int rowNumber() const { return m_rowNumber.load(); }
    void setRowNumber(int row) { m_rowNumber = row; }
    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    double playingPercent() const { return m_playingPercent; }
    void setPlayingPercent(double percent);
    int status() const { return m_status; }
    void setStatus(int status);
    // The image name the action button shows now.
    const std::string& actionImageName() const { return m_actionImageName; }

    ui::View* containerView() const { return m_containerView.get(); }
    ui::View* playinTimeViewContainer() const { return m_playinTimeViewContainer.get(); }
    ui::View* playinTimeView() const { return m_playinTimeView.get(); }
    ui::Button* actionButton() const { return m_actionButton.get(); }
    // The bar's width as its layout gives it (the width constraint).
    double playinTimeWidth() const { return m_barWidth; }

    void setSelected(bool selected) override;
    void actionButtonTapped();
    void toggleButtons(bool on);
    void show(bool show, bool animate, double delay);
    void showActionButton(bool show);

    void layoutSubviews() override;

protected:
    void setup() override;

private:
    void setBarWidth(double width);

    std::weak_ptr<MNTListingTableViewCellDelegate> m_delegate;
    std::atomic<int> m_rowNumber { 0 };
    double m_playingPercent { 0 };
    int m_status { 0 };
    std::string m_actionImageName;
    double m_barWidth { 0 };
    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<ui::View> m_playinTimeViewContainer;
    std::shared_ptr<ui::View> m_playinTimeView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_actionButton;
};
