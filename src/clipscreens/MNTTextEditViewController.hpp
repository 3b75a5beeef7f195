#pragma once
// The text entry screen: the text of one text clip typed over the blurred editor. The text holds
// at most 400 UTF-16 units; Done re-wraps every line longer than 40 at word boundaries, stores
// the result in the clip and tells the delegate; Cancel closes without a change.
#include <memory>
#include <string>
#include <string_view>

#include "editor/MNTBaseViewController.hpp"
#include "foundation/NotificationCenter.hpp"
#include "ui/TextField.hpp"

class MNTButton;
class MNTTextClip;
class MNTTextEditViewController;
namespace ui {
class Label;
}

class MNTTextEditViewControllerDelegate {
public:
    virtual ~MNTTextEditViewControllerDelegate() = default;
    virtual void textEditViewControllerDismissedWithClip(MNTTextEditViewController& screen, const std::shared_ptr<MNTTextClip>& clip) = 0;
};

class MNTTextEditViewController : public MNTBaseViewController {
public:
    static constexpr size_t kMaximumLength = 400;
    static constexpr size_t kLineLength = 40;
    // The text the editor gives every new text clip, before localizing.
    static constexpr const char* kPlaceholderTextKey = "DOUBLE TAP\nTO EDIT TEXT";
    static constexpr const char* kKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
    // The keyboard's end frame (a ui::Rect in the screen's points) in that notification.
    static constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

    explicit MNTTextEditViewController(std::shared_ptr<MNTTextClip> clip);
    ~MNTTextEditViewController() override;
    static std::shared_ptr<MNTTextEditViewController> initWithClip(const std::shared_ptr<MNTTextClip>& clip);

    std::shared_ptr<MNTTextEditViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTTextEditViewControllerDelegate>& d) { m_delegate = d; }
    const std::shared_ptr<MNTTextClip>& textClip() const { return m_textClip; }

    ui::View* topBarView() const { return m_topBarView.get(); }
    MNTButton* cancelButton() const { return m_cancelButton.get(); }
    MNTButton* doneButton() const { return m_doneButton.get(); }
    ui::TextView* textView() const { return m_textView.get(); }
    ui::Label* instructionsLabel() const { return m_instructionsLabel.get(); }
    bool isObservingKeyboard() const { return m_keyboardObserver.isActive(); }

    void viewDidLoad() override;
    void updateViewConstraints() override;
    void viewDidAppear(bool animated) override;

    // The length rule for an edit of the UTF-8 byte range [start, start + length).
    bool textViewShouldChangeTextInRange(const ui::TextInputView& textView, size_t start, size_t length,
                                         const std::string& replacementText) const;
    void doneButtonTapped();
    void cancelButtonTapped();
    void keyboardWillChange(const foundation::Notification& notification);

    // Lines longer than 40 broken at single spaces; words longer than 40 cut into pieces of 40
    // characters. Lengths are compared in UTF-16 units.
    static std::string stringSplitToMultipleLinesWithString(const std::string& text);
    // The text's length as the platform's strings count it.
    static size_t utf16Length(std::string_view text);

private:
    void closeScreen();

    std::weak_ptr<MNTTextEditViewControllerDelegate> m_delegate;
    std::shared_ptr<MNTTextClip> m_textClip;
    std::shared_ptr<ui::View> m_topBarView;
    std::shared_ptr<MNTButton> m_cancelButton, m_doneButton;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Label> m_instructionsLabel;
    foundation::NotificationObserverToken m_keyboardObserver;
};
