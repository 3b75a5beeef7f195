/*
 * Edits the text of one clip in a full-width text field with Cancel and Done. The text goes from
 * the clip into the field, and each proposed edit is checked against a length limit counted in
 * UTF-16 units. Done refuses blank text, wraps long lines, stores the result in the clip, tells
 * the delegate and closes; Cancel closes and leaves the clip alone. Callbacks given to the views
 * and the notification centre hold the screen weakly, and both ways out drop the keyboard
 * observer.
 */
#include "clipscreens/MNTTextEditViewController.hpp"

#include <algorithm>

#include "foundation/Utf8.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTTextClip.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/Label.hpp"
#include "ui/ProgressOverlay.hpp"

using namespace mntpanels;

namespace {

// Counts as UTF-16 does: a code point from U+10000 up takes a surrogate pair. "A" counts 1,
// U+1F600 counts 2.
size_t unitsOf(char32_t c) { return c >= 0x10000 ? 2 : 1; }

size_t unitsOf(std::u32string_view s) {
    size_t n = 0;
    for (char32_t c : s)
        n += unitsOf(c);
    return n;
}

// White space and line breaks as the platform's trimming set has them.
bool isWhiteSpaceOrNewline(char32_t c) {
    // The range that starts at U+2000 ends at U+200A, so a zero-width space (U+200B) counts as
    // text.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Keeps empty parts, so n separators give n + 1 parts: "a\n\nb" becomes "a", "" and "b", and an
// empty text gives one empty part. The wrapping relies on this to keep blank lines.
std::vector<std::u32string> split(const std::u32string& text, char32_t separator) {
    std::vector<std::u32string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::u32string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

// The clip may be null: the field then opens empty, and Done has nothing to store.
MNTTextEditViewController::MNTTextEditViewController(std::shared_ptr<MNTTextClip> clip)
    : MNTBaseViewController(true), m_textClip(std::move(clip)) {}

MNTTextEditViewController::~MNTTextEditViewController() = default;

std::shared_ptr<MNTTextEditViewController> MNTTextEditViewController::initWithClip(const std::shared_ptr<MNTTextClip>& clip) {
    return std::make_shared<MNTTextEditViewController>(clip);
}

size_t MNTTextEditViewController::utf16Length(std::string_view text) { return unitsOf(foundation::utf8::decode(text)); }

void MNTTextEditViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto root = view();

    m_topBarView = ui::View::make();
    m_topBarView->setBackgroundColor(ui::withAlpha(appColor(3), 0.35));
    root->addSubview(m_topBarView);

    // Captures by reference, which is fine only because it is called before viewDidLoad returns.
    // The tap handler outlives that call, so it copies the weak pointer and the method pointer
    // instead.
    auto makeButton = [&](const char* title, MNTButton::ContentAlignment alignment, ui::EdgeInsets insets, const char* id,
                          void (MNTTextEditViewController::*action)()) {
        auto b = ui::View::make<MNTButton>();
        b->setTitle(localized(title));
        b->titleLabel()->setFont(appFont(16));
        b->setTitleColor(appColor(1));
        b->setContentHorizontalAlignment(alignment);
        b->setContentEdgeInsets(insets);
        b->setTestId(id);
        // The screen owns the button, so a strong pointer here would keep both alive for good. A
        // tap after the screen is gone does nothing.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        b->addTarget(ui::ControlEventTouchUpInside, [weak, action](ui::Control&) {
            if (auto self = std::static_pointer_cast<MNTTextEditViewController>(weak.lock()))
                ((*self).*action)();
        });
        root->addSubview(b);
        return b;
    };
    m_cancelButton = makeButton("CANCEL", MNTButton::ContentAlignment::Left, { 0, 10, 0, 0 }, "textEdit.cancel",
                                &MNTTextEditViewController::cancelButtonTapped);
    m_doneButton = makeButton("DONE", MNTButton::ContentAlignment::Right, { 0, 0, 0, 10 }, "textEdit.done",
                              &MNTTextEditViewController::doneButtonTapped);

    m_textView = ui::View::make<ui::TextView>();
    m_textView->setFont(appFont(30));
    m_textView->setTextColor(appColor(1));
    m_textView->setTextAlignment(ui::TextAlignment::Center);
    m_textView->setBackgroundColor(ui::Color::clear());
    m_textView->setContentInset({ 10, 0, 0, 0 });
    m_textView->setTintColor(appColor(2));
    m_textView->setTestId("textEdit.text");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_textView->shouldChangeText = [weak](ui::TextInputView& view, size_t start, size_t length, const std::string& replacement) {
        auto self = std::static_pointer_cast<MNTTextEditViewController>(weak.lock());
        // With the screen gone the answer is false, which refuses the edit.
        return self && self->textViewShouldChangeTextInRange(view, start, length, replacement);
    };
    root->addSubview(m_textView);

    m_instructionsLabel = ui::View::make<ui::Label>();
    m_instructionsLabel->setText(localized("TIP : YOU CAN BREAK INTO NEW LINES USING THE RETURN KEY"));
    m_instructionsLabel->setFont(appFont(14));
    m_instructionsLabel->setTextColor(appColor(0));
    m_instructionsLabel->setTextAlignment(ui::TextAlignment::Center);
    m_instructionsLabel->setAdjustsFontSizeToFitWidth(true);
    m_instructionsLabel->setBackgroundColor(ui::rgba(0, 0, 0, 0.6));
    m_instructionsLabel->setTestId("textEdit.tip");
    root->addSubview(m_instructionsLabel);

    // A new text clip still holds the editor's placeholder: the field opens empty.
    const std::string text = m_textClip ? m_textClip->text() : std::string();
    // The test compares the text alone, so a clip in which the user typed the very words of the
    // placeholder opens empty too.
    m_textView->setText(text == MNTConstants::getLocalizedString(kPlaceholderTextKey) ? std::string() : text);

    // Delivery is on the main queue because the handler moves views. The token is kept in a member
    // so that closing the screen can end the observation.
    m_keyboardObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        kKeyboardWillChangeFrameNotification, nullptr, foundation::dispatch::mainQueue(), [weak](const foundation::Notification& n) {
            if (auto self = std::static_pointer_cast<MNTTextEditViewController>(weak.lock()))
                self->keyboardWillChange(n);
        });
}

void MNTTextEditViewController::updateViewConstraints() {
    MNTBaseViewController::updateViewConstraints();
    // Frames are set once, and only after viewDidLoad has made the views; later size changes are
    // left to the autoresizing masks. With a view 400 by 800 and a top inset of 20, the bar is 70
    // high, the text runs from 70 to 270 and the tip starts at 750.
    if (didSetupConstraints() || !m_textView)
        return;
    setDidSetupConstraints(true);
    const ui::Rect b = view()->bounds();
    const double w = b.size.width, h = b.size.height, top = topInset();
    m_topBarView->setFrame(ui::Rect::make(0, 0, w, top + 50));
    m_topBarView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_cancelButton->setFrame(ui::Rect::make(0, top, 75, 50));
    m_doneButton->setFrame(ui::Rect::make(w - 75, top, 75, 50));
    m_doneButton->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_textView->setFrame(ui::Rect::make(0, top + 50, w, 200));
    m_textView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_instructionsLabel->setFrame(ui::Rect::make(0, h - 50, w, 50));
    m_instructionsLabel->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
}

void MNTTextEditViewController::viewDidAppear(bool animated) {
    MNTBaseViewController::viewDidAppear(animated);
    if (m_textView)
        m_textView->becomeFirstResponder();
}

// Start and length are byte positions in the UTF-8 text, while the limit is in UTF-16 units, so
// the replaced part is cut out by bytes and then measured in units.
bool MNTTextEditViewController::textViewShouldChangeTextInRange(const ui::TextInputView& textView, size_t start, size_t length,
                                                                 const std::string& replacementText) const {
    const std::string& text = textView.text();
    // Start is clamped first: substr throws when it lies past the end, and the unsigned
    // subtraction for length would wrap round.
    start = std::min(start, text.size());
    length = std::min(length, text.size() - start);
    const size_t current = utf16Length(text);
    const size_t replaced = utf16Length(std::string_view(text).substr(start, length));
    // Replacing 3 units of a 10-unit text with one emoji gives 10 - 3 + 2 = 9. In a text already
    // over the limit, swapping 3 units for 2 passes, while swapping them for 4 is refused unless
    // the result is within the limit.
    const size_t after = current - replaced + utf16Length(replacementText);
    // A re-wrapped text can be longer than the limit: edits that do not lengthen it stay allowed,
    // so the user can always shorten it.
    return after <= kMaximumLength || after <= current;
}

// Wraps greedily, one existing line at a time, so the user's own line breaks stay. Words are
// packed while they fit in kLineLength, and the space at a wrap point gives way to the line break.
std::string MNTTextEditViewController::stringSplitToMultipleLinesWithString(const std::string& text) {
    const std::u32string all = foundation::utf8::decode(text);
    std::vector<std::u32string> out;
    for (const std::u32string& line : split(all, U'\n')) {
        // A line that fits is copied as it is, blank lines and repeated spaces included; only
        // longer lines are taken apart into words.
        if (unitsOf(line) <= kLineLength) {
            out.push_back(line);
            continue;
        }
        std::u32string current;
        // Does nothing when no words are pending, so the calls before a long word and at the end
        // of a line add no blank lines.
        auto close = [&] {
            if (!current.empty()) {
                out.push_back(current);
                current.clear();
            }
        };
        for (const std::u32string& word : split(line, U' ')) {
            const size_t units = unitsOf(word);
            if (units <= kLineLength) {
                // The 1 in the test below is the joining space: with a limit of 40, a 30-unit line
                // takes a 9-unit word (30 + 1 + 9 = 40), but a 10-unit word starts a new line.
                if (current.empty()) {
                    current = word;
                } else if (unitsOf(current) + 1 + units <= kLineLength) {
                    current += U' ';
                    current += word;
                } else {
                    close();
                    current = word;
                }
                continue;
            }
            // Pending words go out first to keep the order. A word of 85 characters then gives
            // lines of 40, 40 and 5, and the next word starts a line of its own instead of joining
            // the 5.
            close();
            // Pieces of 40 characters by index; every character is kept, line separators too.
            for (size_t at = 0; at < word.size(); at += kLineLength)
                out.push_back(word.substr(at, kLineLength));
        }
        // The last words of the line are still pending here and would be lost without this.
        close();
    }
    std::u32string joined;
    // Breaks go between lines only, so three lines get two. A break at the end of the input
    // survives, since the split left an empty last part for it.
    for (size_t i = 0; i < out.size(); ++i) {
        if (i)
            joined += U'\n';
        joined += out[i];
    }
    return foundation::utf8::encode(joined);
}

void MNTTextEditViewController::doneButtonTapped() {
    if (!m_textView)
        return;
    const std::string text = m_textView->text();
    const std::u32string points = foundation::utf8::decode(text);
    // all_of is true for an empty range, so an empty field is refused as well. The screen stays
    // open and the clip unchanged.
    if (std::all_of(points.begin(), points.end(), isWhiteSpaceOrNewline)) {
        ui::ProgressOverlay::showError(MNTConstants::getLocalizedString("Enter some text"));
        return;
    }
    m_textView->resignFirstResponder();
    // The clip is updated before the delegate hears of it, so the delegate finds the wrapped text
    // there. It is told even when the clip is null.
    if (m_textClip)
        m_textClip->setText(stringSplitToMultipleLinesWithString(text));
    if (auto d = delegate())
        d->textEditViewControllerDismissedWithClip(*this, m_textClip);
    closeScreen();
}

// The observer goes before the field gives up focus, so a keyboard frame change caused by that no
// longer moves the views. The delegate is not told.
void MNTTextEditViewController::cancelButtonTapped() {
    m_keyboardObserver.reset();
    if (m_textView)
        m_textView->resignFirstResponder();
    dismissViewControllerAnimated(true);
}

void MNTTextEditViewController::closeScreen() {
    m_keyboardObserver.reset();
    dismissViewControllerAnimated(true);
}

void MNTTextEditViewController::keyboardWillChange(const foundation::Notification& notification) {
    // The desktop has no on-screen keyboard: without a frame the tip stays where it is.
    const auto* frame = notification.userInfoValue<ui::Rect>(kKeyboardFrameEndUserInfoKey);
    if (!frame || !m_textView)
        return;
    const ui::Rect b = view()->bounds();
    ui::Rect textFrame = m_textView->frame();
    // The 100 leaves room for the 50-high bar and the 50-high tip. In a view 800 high with no top
    // inset and a keyboard 300 high from y 500, the text gets 400 and ends at 450, where the tip
    // begins. A keyboard that leaves no room gives height 0.
    textFrame.size.height = std::max(0.0, b.size.height - frame->size.height - 100);
    m_textView->setFrame(textFrame);
    ui::Rect tip = m_instructionsLabel->frame();
    tip.origin.y = frame->origin.y - 50;
    m_instructionsLabel->setFrame(tip);
}
