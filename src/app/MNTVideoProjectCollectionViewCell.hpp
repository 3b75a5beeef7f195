#pragma once
// One project in the gallery: its thumbnail, name and length; selected, a small name line and the
// EDIT, CLONE, DELETE and SHARE buttons, which report to the delegate. The cell knows its project
// only by identifier and name.
#include <memory>
#include <string>

#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

class MNTVideoProjectCollectionViewCell;

class MNTVideoProjectCollectionViewCellDelegate {
public:
    virtual ~MNTVideoProjectCollectionViewCellDelegate() = default;
    virtual void videoProjectCollectionViewCellEditButtonTapped(MNTVideoProjectCollectionViewCell& cell) {}
    virtual void videoProjectCollectionViewCellDuplicateButtonTapped(MNTVideoProjectCollectionViewCell& cell) {}
    virtual void videoProjectCollectionViewCellDeleteButtonTapped(MNTVideoProjectCollectionViewCell& cell) {}
    virtual void videoProjectCollectionViewCellSendButtonTapped(MNTVideoProjectCollectionViewCell& cell) {}
};

class MNTVideoProjectCollectionViewCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;
    static constexpr const char* kReuseIdentifier = "projectCell";

    std::shared_ptr<MNTVideoProjectCollectionViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTVideoProjectCollectionViewCellDelegate>& d) { m_delegate = d; }
    const std::string& projectID() const { return m_projectID; }
    void setProjectID(const std::string& id) { m_projectID = id; }
    const std::string& projectName() const { return m_projectName; }
    // Empty: no large title, and "Double tap to name this project" in the small one.
    void setProjectName(const std::string& name);

    ui::View* thumbnailImageViewContainerView() const { return m_container.get(); }
    ui::ImageView* thumbnailImageView() const { return m_thumbnail.get(); }
    ui::Label* projectNameLabel() const { return m_nameLabel.get(); }
    ui::Label* smallerProjectNameLabel() const { return m_smallNameLabel.get(); }
    ui::Label* videoLengthLabel() const { return m_lengthLabel.get(); }
    ui::View* buttonContainerView() const { return m_buttons.get(); }
    ui::Button* editButton() const { return m_edit.get(); }
    ui::Button* duplicateButton() const { return m_duplicate.get(); }
    ui::Button* deleteButton() const { return m_delete.get(); }
    ui::Button* sendButton() const { return m_send.get(); }
    // Where the thumbnail rests inside the container (the gallery's parallax moves it from there).
    ui::Rect thumbnailRestingFrame() const;

    void setSelected(bool selected) override;
    void toggleButtons(bool selected);
    void prepareForReuse() override;
    void layoutSubviews() override;

    void editButtonTapped();
    void duplidateButtonTapped();
    void deleteButtonTapped();
    void sendButtonTapped();

protected:
    void setup() override;

private:
    std::shared_ptr<ui::Button> makeButton(const std::string& title, void (MNTVideoProjectCollectionViewCell::*action)());

    std::weak_ptr<MNTVideoProjectCollectionViewCellDelegate> m_delegate;
    std::string m_projectID;
    std::string m_projectName;
    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<ui::ImageView> m_thumbnail;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_smallNameLabel;
    std::shared_ptr<ui::Label> m_lengthLabel;
    std::shared_ptr<ui::View> m_buttons;
    std::shared_ptr<ui::Button> m_edit, m_duplicate, m_delete, m_send;
};
