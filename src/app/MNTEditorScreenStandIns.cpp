/*
 * Lays out and closes the placeholder card, and defines the editor's factories for its clip edit,
 * trim and text screens. Each factory makes the editor the delegate of the screen it returns,
 * which is how the screen's answer gets back. The trim screen's answers arrive typed with their
 * concrete class and are passed on to the editor's overloads that take any view controller, so the
 * editing itself is done there. The card answers differently, through a stored action that runs
 * once its dismissal has completed.
 */
#include "app/MNTEditorScreenStandIns.hpp"

#include "app/MNTVideoProjectEditViewController.hpp"
#include "editor/MNTAppStyle.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"

MNTEditorScreenStandIn::MNTEditorScreenStandIn(std::string title, ClosedAction closed)
    : MNTBaseViewController(true), m_title(std::move(title)), m_closed(std::move(closed)) {}

void MNTEditorScreenStandIn::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto label = ui::View::make<ui::Label>(ui::Rect {});
    label->setText(m_title);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::white());
    label->setFont(mntstyle::appFont(18));
    label->setNumberOfLines(0);
    label->setTestId("standIn.title");
    view()->addSubview(label);
    m_label = label;

    auto close = ui::View::make<ui::Button>(ui::Rect {});
    close->setTitle("CLOSE");
    close->setTitleColor(ui::Color::white());
    close->setBackgroundColor(mntstyle::appColor(2));
    close->setCornerRadius(5);
    close->setTestId("standIn.close");
    // The card's view holds the button and the button holds this handler, so a strong capture
    // would form a cycle and the card would never be freed.
    std::weak_ptr<MNTEditorScreenStandIn> weak = std::static_pointer_cast<MNTEditorScreenStandIn>(shared_from_this());
    close->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto me = weak.lock())
            me->closeTapped();
    });
    view()->addSubview(close);
    m_close = close;
}

// Both frames are placed from the middle of the view, with a gap of 10 between them. In a view of
// 400 x 800 the title covers y 340 to 400 at a width of 360, and the button sits at x 140, y 410.
void MNTEditorScreenStandIn::viewDidLayoutSubviews() {
    const ui::Size size = view()->bounds().size;
    m_label->setFrame(ui::Rect::make(20, size.height / 2 - 60, size.width - 40, 60));
    m_close->setFrame(ui::Rect::make((size.width - 120) / 2, size.height / 2 + 10, 120, 40));
}

// Reached from the CLOSE button and from dismissViewController alike, so both ways out give the
// same answer.
void MNTEditorScreenStandIn::closeTapped() {
    // The action is taken out of the card before the dismissal starts, so a second call during the
    // animation finds none and the answer is sent at most once. The explicit null is needed
    // because a moved-from std::function has an unspecified value.
    auto closed = std::move(m_closed);
    m_closed = nullptr;
    // Held by the completion, so the card is still alive when its action receives a reference to
    // it after the dismissal.
    auto me = std::static_pointer_cast<MNTEditorScreenStandIn>(shared_from_this());
    dismissViewControllerAnimated(true, [closed, me] {
        if (closed)
            closed(*me);
    });
}

// ---- The editor's screens: cards stand in for the ones not built yet ----

std::shared_ptr<ui::ViewController> MNTVideoProjectEditViewController::makeVideoClipEditScreen(const std::shared_ptr<MNTVideoClip>& clip) {
    auto screen = MNTVideoClipEditViewController::initWithVideoProject(m_videoProject, clip);
    // The clip edit screen may come back null; that null goes on to the caller, who has to check
    // for it.
    if (screen)
        screen->setDelegate(self());
    return screen;
}

std::shared_ptr<ui::ViewController> MNTVideoProjectEditViewController::makeVideoClipTrimScreen(const std::shared_ptr<MNTVideoClip>& clip) {
    auto screen = MNTVideoClipTrimViewController::initWithVideoClip(clip, m_videoProject);
    screen->setDelegate(self());
    return screen;
}

void MNTVideoProjectEditViewController::videoClipTrimViewControllerVideoClipTrimStartTimeTrimEndTime(MNTVideoClipTrimViewController& screen,
                                                                                                    const std::shared_ptr<MNTVideoClip>& clip,
                                                                                                    const foundation::Time& start,
                                                                                                    const foundation::Time& end) {
    // The cast selects the overload for a plain ui::ViewController. Without it the call would
    // resolve to this very method and recurse without end; the cut and split forwarders below
    // depend on the same cast.
    videoClipTrimViewControllerVideoClipTrimStartTimeTrimEndTime(static_cast<ui::ViewController&>(screen), clip, start, end);
}

void MNTVideoProjectEditViewController::videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(MNTVideoClipTrimViewController& screen,
                                                                                                  const std::shared_ptr<MNTVideoClip>& clip,
                                                                                                  const foundation::Time& start,
                                                                                                  const foundation::Time& end) {
    videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(static_cast<ui::ViewController&>(screen), clip, start, end);
}

void MNTVideoProjectEditViewController::videoClipTrimViewControllerVideoClipSplitAtTime(MNTVideoClipTrimViewController& screen,
                                                                                       const std::shared_ptr<MNTVideoClip>& clip,
                                                                                       const foundation::Time& time) {
    videoClipTrimViewControllerVideoClipSplitAtTime(static_cast<ui::ViewController&>(screen), clip, time);
}

std::shared_ptr<ui::ViewController> MNTVideoProjectEditViewController::makeTextEditScreen(const std::shared_ptr<MNTTextClip>& clip) {
    // The text entry screen answers with its clip when Done closes it.
    auto screen = MNTTextEditViewController::initWithClip(clip);
    screen->setDelegate(self());
    return screen;
}

