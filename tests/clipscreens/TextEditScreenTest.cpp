// The text entry screen, headless: typing, input-method text and pastes against the 400-unit
// limit, the re-wrap at 40 on Done, the empty-text refusal, Cancel, and the keyboard frame.
#include <gtest/gtest.h>

#include "clipscreens/MNTTextEditViewController.hpp"
#include "foundation/Utf8.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTTextClip.hpp"
#include "panels/MNTButton.hpp"
#include "ui/Application.hpp"
#include "ui/Label.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

namespace {

// Counts copies of the string, not bytes: 21 copies of an emoji are 84 bytes and 42 UTF-16 units.
std::string repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Notes the clip's text at the moment of the call, so a test can tell whether the clip was already
// updated by then. An empty list means the delegate was never called, which is different from an
// entry "none" for a null clip.
class Dismissals : public MNTTextEditViewControllerDelegate {
public:
    std::vector<std::string> texts;
    void textEditViewControllerDismissedWithClip(MNTTextEditViewController&, const std::shared_ptr<MNTTextClip>& clip) override {
        texts.push_back(clip ? clip->text() : "none");
    }
};

// Holds the clip, the screen and the delegate of the latest open(), which replaces all three. A
// test that opens twice has to close the first screen itself.
class TextEditTest : public HeadlessTest {
protected:
    void TearDown() override {
        // The overlay is shared by the whole process, so an error left showing would leak into the
        // next test.
        ui::ProgressOverlay::dismiss();
        screen.reset();
        HeadlessTest::TearDown();
    }
    void open(const std::string& text) {
        clip = std::make_shared<MNTTextClip>();
        clip->setText(text);
        screen = MNTTextEditViewController::initWithClip(clip);
        dismissals = std::make_shared<Dismissals>();
        screen->setDelegate(dismissals);
        root->presentViewController(screen, true);
        sim->advance(0.6);
        // A failed ASSERT leaves this helper and not the test that called it.
        ASSERT_TRUE(screen->textView()->isFirstResponder());
    }
    std::string typed() const { return screen->textView()->text(); }
    bool presented() const { return root->presentedViewController() == screen; }

    std::shared_ptr<MNTTextClip> clip;
    std::shared_ptr<MNTTextEditViewController> screen;
    std::shared_ptr<Dismissals> dismissals;
};

}  // namespace

TEST_F(TextEditTest, ANewTextOpensEmptyAndAnyOtherTextAsItIs) {
    open(MNTConstants::getLocalizedString(MNTTextEditViewController::kPlaceholderTextKey));
    // The clip keeps the placeholder; it is just the text view that starts empty.
    EXPECT_EQ(clip->text(), "Double Tap\nTo Edit Text");
    EXPECT_EQ(typed(), "");
    EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::OverCurrentContext);
    EXPECT_EQ(screen->instructionsLabel()->frame(), ui::Rect::make(0, 844 - 50, 390, 50));
    const double top = screen->topInset();
    // The bar is 50 high below the top inset, both buttons are 75 wide at its ends, and the text
    // view begins where the bar ends.
    EXPECT_EQ(screen->topBarView()->frame(), ui::Rect::make(0, 0, 390, top + 50));
    EXPECT_EQ(screen->cancelButton()->frame(), ui::Rect::make(0, top, 75, 50));
    EXPECT_EQ(screen->doneButton()->frame(), ui::Rect::make(390 - 75, top, 75, 50));
    EXPECT_EQ(screen->textView()->frame(), ui::Rect::make(0, top + 50, 390, 200));
    screen->cancelButtonTapped();
    sim->advance(0.6);
    // The same words in capitals are a different string, so they count as the user's own text.
    open("DOUBLE TAP\nTO EDIT TEXT");
    EXPECT_EQ(typed(), "DOUBLE TAP\nTO EDIT TEXT") << "only the localized placeholder opens empty";
}

// Lengths are UTF-16 units, and an edit that does not fit is dropped completely, never shortened
// to fit. What counts is the length after the edit: pasting 20 over 20 selected characters keeps
// 400 at 400. 199 emoji are 398 units but 796 bytes, so two accented letters still fit.
TEST_F(TextEditTest, EditsBeyond400UnitsAreRefusedWhole) {
    const std::string a399 = repeat("a", 399);
    enum class How { Type, Paste, Compose };
    struct Row {
        const char* what;
        std::string start;
        size_t selectFrom, selectTo;  // characters
        How how;
        std::string input;
        bool accepted;
    };
    const Row rows[] = {
        { "a character at 400", repeat("a", 400), 400, 400, How::Type, "b", false },
        { "the 400th character", a399, 399, 399, How::Type, "b", true },
        { "a same-length replacement at 400", repeat("a", 400), 10, 11, How::Type, "c", true },
        { "a paste that would pass 400", repeat("a", 390), 390, 390, How::Paste, repeat("p", 11), false },
        { "a paste that fits exactly", repeat("a", 390), 0, 0, How::Paste, repeat("p", 10), true },
        { "a paste over a selection", repeat("a", 400), 0, 20, How::Paste, repeat("p", 20), true },
        { "an emoji counts two units", a399, 399, 399, How::Type, "\xF0\x9F\x98\x80", false },
        { "an accented letter counts one", a399, 399, 399, How::Type, "\xC3\xA9", true },
        { "emoji text counted in units, not bytes", repeat("\xF0\x9F\x98\x80", 199), 199, 199, How::Type, "\xC3\xA9\xC3\xA9", true },
        { "input-method text committed to 400", repeat("a", 398), 398, 398, How::Compose, "\xE6\x97\xA5\xE6\x9C\xAC", true },
        { "input-method text past 400", a399, 399, 399, How::Compose, "\xE6\x97\xA5\xE6\x9C\xAC", false },
    };
    open("");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto* view = screen->textView();
        view->setText(r.start);
        // The rows give positions in characters while the view wants byte offsets. For emoji the
        // two differ: character 199 is byte 796.
        view->setSelection(foundation::utf8::offsetOf(r.start, r.selectFrom), foundation::utf8::offsetOf(r.start, r.selectTo));
        // A refused row must leave the text exactly as it was, so the expected text starts as that
        // and changes only for accepted rows.
        std::string expected = r.start;
        if (r.accepted) {
            const size_t from = foundation::utf8::offsetOf(r.start, r.selectFrom), to = foundation::utf8::offsetOf(r.start, r.selectTo);
            expected.replace(from, to - from, r.input);
        }
        switch (r.how) {
        case How::Type: sim->typeText(r.input); break;
        case How::Paste:
            ui::Application::shared().setClipboardText(r.input);
            sim->key(ui::Key::V, ui::ModifierControl);
            break;
        case How::Compose:
            // The first three bytes are one whole character of the input. It is shown as marked
            // text, and the full input is committed afterwards, which is when the limit applies.
            window->editing(r.input.substr(0, 3), 1);
            EXPECT_EQ(typed(), r.start) << "marked text is not in the text yet";
            sim->typeText(r.input);
            break;
        }
        EXPECT_EQ(typed(), expected);
    }
}

// A line is measured in UTF-16 units, but an overlong word is cut every 40 characters. So 21
// emoji, 42 units, are too long for a line and still stay whole, being fewer than 40 characters.
// With 38 letters and four spaces, two spaces fill the line to 40 and the other two are dropped at
// the break. Breaks already in the text remain.
TEST(TextEditWrap, LinesLongerThan40BreakAtSpacesAndLongWordsIntoPieces) {
    const std::string w45 = repeat("y", 45);
    const std::string emoji = "\xF0\x9F\x98\x80";
    struct Row {
        const char* what;
        std::string in, out;
    };
    const Row rows[] = {
        { "41 characters without a space", repeat("x", 41), repeat("x", 40) + "\n" + "x" },
        { "a short word before a 45-character word", "abcde " + w45, "abcde\n" + repeat("y", 40) + "\n" + "yyyyy" },
        { "broken at the last space that keeps 40", "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeee",
          "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd\neeee" },
        { "short lines keep their spaces", "  two  spaces  \n\n" + repeat("z", 40), "  two  spaces  \n\n" + repeat("z", 40) },
        { "spaces that would begin a line go, the others stay", repeat("a", 38) + "    b  c", repeat("a", 38) + "  \nb  c" },
        { "a trailing space is not trimmed", repeat("k", 39) + " m ", repeat("k", 39) + "\nm " },
        { "line separators inside a long word are kept", repeat("r", 39) + "\r\xE2\x80\xA8" + "s",
          repeat("r", 39) + "\r" + "\n" + "\xE2\x80\xA8" + "s" },
        { "lengths in units, pieces in characters", repeat(emoji, 21), repeat(emoji, 21) },
        { "20 emoji fit a line of 40 units", repeat(emoji, 20) + " x", repeat(emoji, 20) + "\nx" },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(MNTTextEditViewController::stringSplitToMultipleLinesWithString(r.in), r.out);
    }
}

TEST_F(TextEditTest, DoneRefusesEmptyTextThenStoresTheRewrappedText) {
    open("Old");
    screen->textView()->setText("");
    sim->typeText("   ");
    sim->key(ui::Key::Return);
    sim->typeText(" ");
    // The text now holds nothing but spaces and a line break, which counts as empty. The refusal
    // leaves the typed text, the clip and the screen as they were.
    screen->doneButtonTapped();
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), "Enter Some Text");
    EXPECT_EQ(typed(), "   \n ");
    EXPECT_EQ(clip->text(), "Old");
    EXPECT_TRUE(dismissals->texts.empty());
    EXPECT_TRUE(presented());
    ui::ProgressOverlay::dismiss();

    // The second line becomes a space and 41 letters. The space is dropped and the word is cut
    // into 40 and 1, while the three spaces on the short first line stay.
    sim->typeText(repeat("q", 41));
    ASSERT_TRUE(sim->tapId("textEdit.done"));
    sim->advance(0.6);
    // The space before the long word would begin a line: it goes.
    const std::string stored = "   \n" + repeat("q", 40) + "\nq";
    EXPECT_EQ(clip->text(), stored);
    // One call, and it already sees the new text: the clip is updated before the delegate is told.
    EXPECT_EQ(dismissals->texts, (std::vector<std::string> { stored }));
    EXPECT_FALSE(presented());
    EXPECT_FALSE(screen->isObservingKeyboard());
}

TEST_F(TextEditTest, ARewrappedTextOverTheLimitStillTakesDeletes) {
    open("");
    sim->typeText(repeat("z", 400));
    screen->doneButtonTapped();
    sim->advance(0.6);
    // 400 letters become ten lines of 40 with nine line breaks between them, which makes 409.
    ASSERT_EQ(MNTTextEditViewController::utf16Length(clip->text()), 409u);

    auto longClip = clip;
    // Opened by hand, since open() would put a new clip in place of the long one.
    screen = MNTTextEditViewController::initWithClip(longClip);
    root->presentViewController(screen, false);
    sim->advance(0.1);
    ASSERT_EQ(typed(), longClip->text());
    // Above the limit an edit is judged by whether it lengthens the text: going from 409 to 408 is
    // allowed, going back to 409 is not, and swapping one letter for another is.
    sim->key(ui::Key::Backspace);
    EXPECT_EQ(MNTTextEditViewController::utf16Length(typed()), 408u);
    sim->typeText("z");
    EXPECT_EQ(MNTTextEditViewController::utf16Length(typed()), 408u) << "lengthening past 400 stays refused";
    screen->textView()->setSelection(0, 1);
    sim->typeText("y");
    EXPECT_EQ(typed().substr(0, 1), "y") << "a same-length replacement is taken";
}

TEST_F(TextEditTest, CancelLeavesTheClipAlone) {
    open("Keep me");
    sim->typeText(" and more");
    EXPECT_EQ(typed(), "Keep me and more");
    ASSERT_TRUE(sim->tapId("textEdit.cancel"));
    sim->advance(0.6);
    // What is typed stays in the text view until Done, so Cancel has nothing to undo on the clip.
    EXPECT_EQ(clip->text(), "Keep me");
    EXPECT_TRUE(dismissals->texts.empty());
    EXPECT_FALSE(presented());
    EXPECT_FALSE(screen->isObservingKeyboard());
}

TEST_F(TextEditTest, AKeyboardFrameMovesTheTipAndNoFrameLeavesIt) {
    open("Hi");
    const ui::Rect tip = screen->instructionsLabel()->frame();
    // This notification carries no frame, and the layout must not move.
    foundation::NotificationCenter::defaultCenter().post(
        { MNTTextEditViewController::kKeyboardWillChangeFrameNotification, nullptr, {} });
    sim->advance(0.05);
    EXPECT_EQ(screen->instructionsLabel()->frame(), tip);
    foundation::NotificationCenter::defaultCenter().post({ MNTTextEditViewController::kKeyboardWillChangeFrameNotification, nullptr,
                                                           { { MNTTextEditViewController::kKeyboardFrameEndUserInfoKey,
                                                               ui::Rect::make(0, 544, 390, 300) } } });
    sim->advance(0.05);
    // The keyboard covers 544 to 844. The text view is left with 444, and the tip, 50 high, moves
    // to 494 so that it ends exactly at the keyboard's top edge.
    EXPECT_DOUBLE_EQ(screen->textView()->frame().size.height, 844 - 300 - 100);
    EXPECT_DOUBLE_EQ(screen->instructionsLabel()->frame().origin.y, 544 - 50);
}
