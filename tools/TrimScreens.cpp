/*
 * Shows one of two trim screens in a window and prints what the user does there to stdout. Both
 * functions follow the same path: set a root controller, make the screen with a printing delegate,
 * show it without animation, then run the main loop until the trimmer strip is filled. They return
 * with the strip ready for a picture, unless a wait ran into its time limit.
 */
#include "TrimScreens.hpp"

#include <cstdio>

#include "clipscreens/MNTVideoClipTrimViewController.hpp"
#include "clipscreens/MNTVideoTrimViewController.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "ui/NavigationController.hpp"
#include "ui/Window.hpp"

namespace {

// Three decimals at all times, so 1.25 s prints as "1.250" and output lines can be compared as
// text. snprintf cuts a longer number to the buffer instead of writing past it.
std::string secondsText(const foundation::Time& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", t.seconds());
    return text;
}

// One type serves both screens by implementing both delegate interfaces. The first word of a line
// tells the messages apart: "trim", "cut" and "split" come from the clip screen, "asset trim" from
// the asset screen.
struct PrintingDelegate : MNTVideoClipTrimViewControllerDelegate, MNTVideoTrimViewControllerDelegate {
    void videoClipTrimViewControllerVideoClipTrimStartTimeTrimEndTime(MNTVideoClipTrimViewController&, const std::shared_ptr<MNTVideoClip>&,
                                                                     const foundation::Time& s, const foundation::Time& e) override {
        std::printf("trim %s %s\n", secondsText(s).c_str(), secondsText(e).c_str());
    }
    void videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(MNTVideoClipTrimViewController&, const std::shared_ptr<MNTVideoClip>&,
                                                                   const foundation::Time& s, const foundation::Time& e) override {
        std::printf("cut %s %s\n", secondsText(s).c_str(), secondsText(e).c_str());
    }
    void videoClipTrimViewControllerVideoClipSplitAtTime(MNTVideoClipTrimViewController&, const std::shared_ptr<MNTVideoClip>&,
                                                        const foundation::Time& t) override {
        std::printf("split %s\n", secondsText(t).c_str());
    }
    void videoTrimViewControllerAssetTrimStartTimeTrimEndTime(MNTVideoTrimViewController&, const av::AssetPtr&, const foundation::Time& s,
                                                             const foundation::Time& e) override {
        std::printf("asset trim %s %s\n", secondsText(s).c_str(), secondsText(e).c_str());
    }
};

// Waits until the strip is built and its first thumbnails are in.
void waitForStrip(MNTVideoTrimmer& trimmer) {
    // The order counts: with no thumbnails requested yet, the second test would hold at once (0 >=
    // 0), so it says something only after loading. The limits are 30 s and 10 s, and running into
    // one is not reported.
    foundation::dispatch::runMainLoopUntil([&] { return trimmer.isLoaded(); }, 30);
    foundation::dispatch::runMainLoopUntil([&] { return trimmer.thumbnailViews().size() >= trimmer.requestedThumbTimes().size(); }, 10);
}

}  // namespace

std::shared_ptr<void> showClipTrimScreen(ui::Window& window, const std::shared_ptr<MNTVideoProject>& project) {
    auto root = std::make_shared<ui::ViewController>();
    root->view()->setBackgroundColor(ui::rgba(0.05, 0.06, 0.09));
    window.setRootViewController(root);
    auto delegate = std::make_shared<PrintingDelegate>();
    // Without a clip to trim the window keeps the plain dark root. The caller still gets a
    // non-null result, so it cannot tell this case from the returned pointer.
    if (!project || project->videoClips().empty())
        return delegate;
    auto screen = MNTVideoClipTrimViewController::initWithVideoClip(project->videoClips().front(), project);
    screen->setDelegate(delegate);
    root->presentViewController(screen, false);
    waitForStrip(*screen->videoTrimmer());
    // The pair keeps both the delegate and the root controller under the presented screen alive
    // for as long as the caller holds the result.
    return std::make_shared<std::pair<std::shared_ptr<PrintingDelegate>, std::shared_ptr<ui::ViewController>>>(delegate, root);
}

std::shared_ptr<void> showAssetTrimScreen(ui::Window& window, const std::string& moviePath) {
    auto below = std::make_shared<ui::ViewController>();
    below->view()->setBackgroundColor(ui::rgba(0.05, 0.06, 0.09));
    auto nav = ui::NavigationController::initWithRootViewController(below);
    window.setRootViewController(nav);
    auto delegate = std::make_shared<PrintingDelegate>();
    auto screen = MNTVideoTrimViewController::initWithAssetURL(moviePath);
    screen->setDelegate(delegate);
    // Pushed rather than presented, so the screen has a controller below it to go back to.
    nav->pushViewController(screen, false);
    waitForStrip(*screen->videoTrimmer());
    return delegate;
}
