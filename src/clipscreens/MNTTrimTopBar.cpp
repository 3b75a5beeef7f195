/*
 * Creates the title label and the two buttons of the bar, puts them into the screen's view and
 * returns them together in a TrimTopBar. add() sets no frames, so the bar takes up no place until
 * layout() has been called with the screen's width and top.
 */
#include "clipscreens/MNTTrimTopBar.hpp"

#include "panels/MNTButton.hpp"
#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

namespace mntclipscreens {

namespace {

std::shared_ptr<ui::Button> makeTopButton(const std::string& title, bool leftAligned, const std::string& testId, std::function<void()> tapped) {
    auto b = ui::View::make<MNTButton>();
    b->setTitle(localized(title));
    b->titleLabel()->setFont(appFont(16));
    b->setTitleColor(appColor(1));
    b->setContentHorizontalAlignment(leftAligned ? MNTButton::ContentAlignment::Left : MNTButton::ContentAlignment::Right);
    // The 10-point inset is on the side the title is aligned to.
    b->setContentEdgeInsets(leftAligned ? ui::EdgeInsets { 0, 10, 0, 0 } : ui::EdgeInsets { 0, 0, 0, 10 });
    b->setTestId(testId);
    b->addTarget(ui::ControlEventTouchUpInside, [tapped = std::move(tapped)](ui::Control&) { tapped(); });
    return b;
}

}  // namespace

TrimTopBar TrimTopBar::add(ui::View& root, const std::string& titleKey, const std::string& testPrefix, std::function<void()> onBack,
                           std::function<void()> onDone) {
    TrimTopBar bar;
    bar.title = ui::View::make<ui::Label>();
    bar.title->setText(localized(titleKey));
    bar.title->setTextAlignment(ui::TextAlignment::Center);
    bar.title->setFont(appFont(16));
    bar.title->setTextColor(appColor(0));
    root.addSubview(bar.title);
    bar.back = makeTopButton("BACK", true, testPrefix + ".back", std::move(onBack));
    root.addSubview(bar.back);
    bar.done = makeTopButton("DONE", false, testPrefix + ".done", std::move(onDone));
    root.addSubview(bar.done);
    return bar;
}

void TrimTopBar::layout(double width, double top) const {
    // The title spans the full width so that its text is centred on the screen. At width 390 BACK
    // covers 0 to 75 and DONE 315 to 390, both above the title.
    title->setFrame(ui::Rect::make(0, top, width, kHeight));
    back->setFrame(ui::Rect::make(0, top, kButtonWidth, kHeight));
    done->setFrame(ui::Rect::make(width - kButtonWidth, top, kButtonWidth, kHeight));
}

}  // namespace mntclipscreens
