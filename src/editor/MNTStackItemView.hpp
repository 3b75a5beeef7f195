/*
 * Declares the clip strip item and the delegate that hears about its delete button. The sizes and
 * the clip are plain stored values; they change nothing on screen until setImage and setSelected
 * apply them.
 */
#pragma once
// One item of the clip strip: a clip's picture, an instruction overlay and, on a selected video
// clip, a delete button in the bottom-right corner.
#include <memory>

#include "editor/MNTBaseView.hpp"
#include "ui/Control.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

class MNTClip;
class MNTStackItemView;

class MNTStackItemViewDelegate {
public:
    virtual ~MNTStackItemViewDelegate() = default;
    // Passes the item itself, so one delegate can serve many items and find the clip through
    // dataObject.
    virtual void stackItemViewTappedDeleteButton(MNTStackItemView& item) = 0;
};

class MNTStackItemView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    static std::shared_ptr<MNTStackItemView> init();

    // Returns null when no delegate was set or it has been destroyed, so callers must check.
    std::shared_ptr<MNTStackItemViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTStackItemViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTClip> dataObject() const { return m_dataObject; }
    void setDataObject(std::shared_ptr<MNTClip> clip) { m_dataObject = std::move(clip); }
    double width() const { return m_width; }
    double height() const { return m_height; }
    // Stores the outer size without laying out; setImage uses it for the frames, while
    // intrinsicContentSize reports it at once.
    void setSize(double width, double height) { m_width = width; m_height = height; }
    double imageWidth() const { return m_imageWidth; }
    double imageHeight() const { return m_imageHeight; }
    void setImageSize(double width, double height) { m_imageWidth = width; m_imageHeight = height; }
    ui::Image image() const { return m_image; }
    // Stores the picture and lays the item out.
    void setImage(const ui::Image& image);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    void setShowsInstructionText(bool shows);
    ui::Size intrinsicContentSize() const { return { m_width, m_height }; }
    // The proposed size is ignored: the item asks for the size given to setSize.
    ui::Size sizeThatFits(const ui::Size&) const override { return intrinsicContentSize(); }
    void deleteButtonTapped();

    ui::ImageView* imageView() const { return m_imageView.get(); }
    ui::View* instructionView() const { return m_instructionView.get(); }
    ui::Label* instructionTextLabel() const { return m_instructionTextLabel.get(); }
    ui::Button* deleteButton() const { return m_deleteButton.get(); }

protected:
    void setup() override;

private:
    // Weak, so the item doesn't keep its delegate alive and an owner that is also the delegate
    // forms no cycle.
    std::weak_ptr<MNTStackItemViewDelegate> m_delegate;
    std::shared_ptr<MNTClip> m_dataObject;
    double m_width { 0 }, m_height { 0 };
    double m_imageWidth { 0 }, m_imageHeight { 0 };
    ui::Image m_image;
    bool m_selected { false };
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::View> m_instructionView;
    std::shared_ptr<ui::Label> m_instructionTextLabel;
    std::shared_ptr<ui::Button> m_deleteButton;
};
