/*
 * Composes a preview scene in three layers: a drawn still frame, the elements view laid exactly
 * over it, and a heading above both. The clips shown come from a small project built here, so no
 * stored data is read. The returned struct hands the caller the root controller, the project and a
 * selection function, and that same function is run once before returning so that the scene starts
 * with the badge selected.
 */
#include "ElementsScreen.hpp"

#include <cmath>

#include "draw/Context.hpp"
#include "draw/Path.hpp"
#include "editor/MNTVideoPlayerElementsView.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

using namespace ui;
using foundation::Time;

namespace {

// A width of 390 at 16:9 gives 219.375, cut here to a whole 219. The still, the image view, the
// overlay and the project's player size all use this one value, so the positions set on the clips
// line up with the picture below them.
const Size kPlayer { 390, 219 };

Time seconds(double s) { return Time::makeWithSeconds(s, 600); }

// A still frame of the project's video: a sunset over hills.
Image stillFrame() {
    auto ctx = draw::BitmapContext::createForSize(kPlayer, 2);
    const int bands = 60;
    for (int i = 0; i < bands; ++i) {
        // Dividing by bands - 1 makes t reach exactly 1 on the last band (59 / 59), so the colour
        // runs from (0.12, 0.16, 0.42) at y 0 to (0.92, 0.51, 0.22) at the other end.
        double t = double(i) / (bands - 1);
        ctx->setFillColor(draw::Color { 0.12 + 0.8 * t, 0.16 + 0.35 * t, 0.42 - 0.2 * t, 1 });
        // A band is 219 / 60 = 3.65 high, so its edges fall between pixels. The extra 1 makes it
        // reach under the next band, which is painted over it, and no seam shows.
        ctx->fillRect(Rect::make(0, kPlayer.height * i / bands, kPlayer.width, kPlayer.height / bands + 1));
    }
    ctx->setFillColor(draw::Color { 1, 0.85, 0.45, 1 });
    ctx->fillPath(draw::Path::ellipse(Rect::make(250, 95, 70, 70)));
    ctx->setFillColor(draw::Color { 0.1, 0.22, 0.16, 1 });
    draw::Path hills;
    // The outline starts and ends on the bottom edge, so the fill covers everything below the
    // crest. The crest itself stays between y 134 and 186 (160 ± 26).
    hills.moveTo(0, kPlayer.height);
    for (int x = 0; x <= 390; x += 10)
        hills.lineTo(x, 160 + 18 * std::sin(x / 45.0) + 8 * std::sin(x / 13.0));
    hills.lineTo(kPlayer.width, kPlayer.height);
    ctx->fillPath(hills);
    return ctx->makeImage();
}

// The picture element: a round badge.
Image badge() {
    // Three discs share the centre (60, 60) with radii 56, 42 and 20. They are painted from
    // largest to smallest, because each one covers the middle of the one before.
    auto ctx = draw::BitmapContext::createForSize({ 120, 120 }, 2);
    ctx->setFillColor(draw::Color { 0.95, 0.95, 0.97, 1 });
    ctx->fillPath(draw::Path::ellipse(Rect::make(4, 4, 112, 112)));
    ctx->setFillColor(draw::Color { 0.86, 0.12, 0.21, 1 });
    ctx->fillPath(draw::Path::ellipse(Rect::make(18, 18, 84, 84)));
    ctx->setFillColor(draw::Color { 1, 0.62, 0.11, 1 });
    ctx->fillPath(draw::Path::ellipse(Rect::make(40, 40, 40, 40)));
    return ctx->makeImage();
}

// The title and the picture run from 0 to 10 s with no animation in or out, so at the 1 s shown by
// makeElementsScreen both are at rest. The effect gets its ten seconds from its trim range instead
// of a duration.
std::shared_ptr<MNTVideoProject> fixtureProject() {
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProject::initWithVideoID("render-elements", ratio);
    project->setVideoPlayerSize(kPlayer);

    auto title = std::make_shared<MNTTextClip>();
    title->setClipID("title");
    title->setText("SUMMER TRIP");
    title->setFontName("BebasNeueBold");
    title->setTextColor(foundation::Color { 1, 1, 1, 1 });
    title->setHasShadow(true);
    title->setScale(1.6);
    title->setRotationAngle(-6);
    title->setPosition({ 130, 60 });
    title->setOpacity(1);
    title->setStartTime(Time::zero());
    title->setDuration(seconds(10));
    title->setAnimateInDuration(Time::zero());
    title->setAnimateOutDuration(Time::zero());

    auto picture = std::make_shared<MNTImageClip>();
    picture->setClipID("badge");
    picture->setImage(badge());
    picture->setSize({ 100, 100 });
    picture->setScale(0.8);
    picture->setPosition({ 300, 150 });
    picture->setOpacity(1);
    picture->setStartTime(Time::zero());
    picture->setDuration(seconds(10));
    picture->setAnimateInDuration(Time::zero());
    picture->setAnimateOutDuration(Time::zero());

    auto effect = std::make_shared<MNTVideoEffectClip>();
    effect->setClipID("sparkles");
    effect->setContentMode(2);
    effect->setScale(1);
    effect->setCropSize({ 150, 90 });
    effect->setCropPosition({ 40, 110 });
    effect->setVideoTimeScaleFactor(1);
    effect->setTrimTimeRange(foundation::TimeRange::make(Time::zero(), seconds(10)));
    effect->setStartTime(Time::zero());

    project->setTextClips({ title });
    project->setImageClips({ picture });
    project->setVideoFXclips({ effect });
    return project;
}

}  // namespace

ElementsScreen makeElementsScreen() {
    ElementsScreen screen;
    screen.root = std::make_shared<ViewController>();
    auto v = screen.root->view();
    v->setBackgroundColor(Color::black());
    auto heading = View::make<Label>(Rect::make(20, 50, 350, 30));
    heading->setText("Elements on the preview");
    heading->setFont(systemFont(20));
    heading->setTextColor(gray(0.85));
    v->addSubview(heading);

    auto project = fixtureProject();
    auto frame = View::make<ImageView>(Rect::make(0, 120, kPlayer.width, kPlayer.height));
    frame->setImage(stillFrame());
    v->addSubview(frame);
    auto overlay = MNTVideoPlayerElementsView::initWithVideoProject(project);
    overlay->setFrame(frame->frame());
    v->addSubview(overlay);
    overlay->setCurrentTime(seconds(1));
    std::weak_ptr<MNTVideoPlayerElementsView> weak = overlay;
    // The function is stored in the returned struct and may outlive the views, so it holds the
    // overlay weakly. It returns false when the overlay is gone or has no element for the
    // identifier.
    screen.select = [weak](const std::string& id) {
        auto o = weak.lock();
        auto element = o ? o->getElementViewWithClipID(id) : nullptr;
        if (!element)
            return false;
        o->makeElementViewWithClip(element->clip(), true);
        return true;
    };
    screen.select("badge");
    // As while the selected element is touched.
    overlay->gridView()->setAlpha(MNTVideoPlayerElementsView::kGridTouchAlpha);
    // Handing the project to the caller keeps it alive with the screen, whatever the overlay
    // itself holds on to.
    screen.keepAlive = project;
    return screen;
}
