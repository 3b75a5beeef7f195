/*
 * Presents the text entry screen on a new clip over a label that fills most of the root view. When
 * the entry screen is dismissed, its delegate copies the clip's text into that label and to
 * stderr. The caller keeps the returned object until then, since it owns the clip and the
 * delegate.
 */
#include "TextEditScreen.hpp"

#include <cstdio>

#include "clipscreens/MNTTextEditViewController.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTTextClip.hpp"
#include "ui/Label.hpp"

using namespace ui;

namespace {

class ShowStoredText : public MNTTextEditViewControllerDelegate {
public:
    std::shared_ptr<Label> label;
    // A null clip counts as empty text: the log shows empty quotes and the label a lone "|".
    void textEditViewControllerDismissedWithClip(MNTTextEditViewController&, const std::shared_ptr<MNTTextClip>& clip) override {
        const std::string text = clip ? clip->text() : std::string();
        std::fprintf(stderr, "text-edit: stored \"%s\"\n", text.c_str());
        // Each line on its own row, with a mark where it ends.
        std::string shown;
        // A newline becomes "|" plus the newline, and the end gets its own mark: "ab\ncd" is shown
        // as "ab|" over "cd|". Trailing spaces become visible this way.
        for (char c : text)
            shown += c == '\n' ? std::string("|\n") : std::string(1, c);
        label->setText(shown + "|");
    }
};

struct TextEditScreen {
    std::shared_ptr<MNTTextClip> clip;
    std::shared_ptr<ShowStoredText> delegate;
};

}  // namespace

std::shared_ptr<void> buildTextEditScreen(const std::shared_ptr<ViewController>& root) {
    auto screen = std::make_shared<TextEditScreen>();
    const Size size = root->view()->bounds().size;
    auto label = View::make<Label>(Rect::make(10, 90, size.width - 20, size.height - 180));
    // Zero lifts the limit on lines, so long text is not cut to one row.
    label->setNumberOfLines(0);
    label->setFont(Font(draw::Font::named("DejaVuSansMono", 14)));
    label->setTextColor(Color::white());
    label->setBackgroundColor(rgba(0, 0, 0, 0.55));
    label->setTestId("textEdit.stored");
    root->view()->addSubview(label);
    screen->clip = std::make_shared<MNTTextClip>();
    screen->clip->setText(MNTConstants::getLocalizedString(MNTTextEditViewController::kPlaceholderTextKey));
    screen->delegate = std::make_shared<ShowStoredText>();
    screen->delegate->label = label;
    auto edit = MNTTextEditViewController::initWithClip(screen->clip);
    edit->setDelegate(screen->delegate);
    root->presentViewController(edit, true);
    return screen;
}
