/*
 * Draws small view trees into bitmaps and checks chosen pixels, so layout, drawing and blur reuse
 * are tested through their results. Most tests add views under the fixture's root view and render
 * at scale 1, where one point is one pixel and view coordinates can be used to read colours. The
 * blur tests also read a counter that tells a kept blur from a new one, and the dirty-area test
 * reads the window's bookkeeping instead of pixels.
 */
#include <cmath>
#include <fstream>

#include "draw/Context.hpp"
#include "draw/Image.hpp"
#include "support/TestSupport.hpp"
#include "ui/BlurView.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/Render.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;

namespace {
// A position with no pixel reads as clear, so a wrong coordinate fails a comparison with an opaque
// colour instead of throwing.
Color px(const Image& img, int x, int y) { return img->pixelAt(x, y).value_or(Color::clear()); }
}  // namespace

TEST_F(HeadlessTest, BackgroundsCornersBordersAndAlphaDraw) {
    rootView().setBackgroundColor(Color::white());
    auto card = View::make(Rect::make(100, 100, 100, 100));
    card->setBackgroundColor(rgba(1, 0, 0));
    card->setCornerRadius(20);
    card->setBorderWidth(4);
    card->setBorderColor(rgba(0, 0, 1));
    rootView().addSubview(card);
    auto faded = View::make(Rect::make(250, 100, 50, 50));
    faded->setBackgroundColor(Color::black());
    faded->setAlpha(0.5);
    rootView().addSubview(faded);
    auto img = sim->render(1);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 390);
    EXPECT_EQ(px(img, 150, 150), rgba(1, 0, 0));
    // The rounded corner leaves the background showing; the border is drawn inside the edge.
    EXPECT_EQ(px(img, 101, 101), Color::white());
    // Row 101 is inside the 4 point border, which covers rows 100 to 103, and x 150 is clear of
    // the corner arcs, which span 100 to 120 and 180 to 200.
    EXPECT_EQ(px(img, 150, 101), rgba(0, 0, 1));
    Color half = px(img, 275, 125);
    // Black at alpha 0.5 over white leaves 1 * (1 - 0.5) = 0.5; the tolerance covers 8-bit
    // rounding.
    EXPECT_NEAR(half.r, 0.5, 0.01);
    // Scale 2 doubles the pixels.
    EXPECT_EQ(sim->render(2)->pixelWidth(), 780);
}

TEST_F(HeadlessTest, TransformsClippingAndMasksDraw) {
    rootView().setBackgroundColor(Color::white());
    auto clip = View::make(Rect::make(0, 0, 100, 100));
    clip->setClipsToBounds(true);
    auto overflow = View::make(Rect::make(50, 50, 100, 100));
    overflow->setBackgroundColor(rgba(0, 1, 0));
    clip->addSubview(overflow);
    rootView().addSubview(clip);
    auto turned = View::make(Rect::make(200, 200, 100, 20));
    turned->setBackgroundColor(Color::black());
    turned->setTransform(AffineTransform::makeRotation(M_PI / 2));
    rootView().addSubview(turned);
    auto masked = View::make(Rect::make(0, 300, 100, 100));
    masked->setBackgroundColor(Color::black());
    masked->setMaskCorners(CornerTopLeft, 40);
    rootView().addSubview(masked);
    auto img = sim->render(1);
    EXPECT_EQ(px(img, 90, 90), rgba(0, 1, 0));
    // This point is inside the green view, which spans 50 to 150, but outside the clipping parent,
    // which ends at 100.
    EXPECT_EQ(px(img, 110, 110), Color::white());
    // The bar stands upright about its centre (250, 210).
    EXPECT_EQ(px(img, 250, 250), Color::black());
    // The quarter turn makes the bar cover x 240 to 260 and y 160 to 260. This point was inside
    // the unturned frame, so it would be black if the transform were ignored.
    EXPECT_EQ(px(img, 290, 210), Color::white());
    // The corner arc is centred at (40, 340). This point is about 54 points from it, beyond the
    // radius of 40, so it is cut away; the top right corner was not named in the mask and stays
    // square.
    EXPECT_EQ(px(img, 2, 302), Color::white());
    EXPECT_EQ(px(img, 97, 302), Color::black());
}

TEST_F(HeadlessTest, BlurViewBlursWhatIsBehindIt) {
    // Black and white stripes 10 points wide behind a blur view with no tint.
    for (int i = 0; i < 39; ++i) {
        auto stripe = View::make(Rect::make(i * 10, 0, 10, 844));
        stripe->setBackgroundColor(i % 2 ? Color::white() : Color::black());
        rootView().addSubview(stripe);
    }
    auto blur = View::make<BlurView>(BlurStyle::Dark, Rect::make(100, 100, 200, 200));
    rootView().addSubview(blur);
    auto img = sim->render(1);
    // x 205 falls in stripe 20, an even and so black one. The second sample uses the same column
    // below the blur view, which ends at y 300, to show the stripe itself is untouched.
    Color inside = px(img, 205, 200), outside = px(img, 205, 500);
    EXPECT_EQ(outside, Color::black());
    // The stripes are smeared together and darkened by the tint.
    EXPECT_GT(inside.r, 0.05);
    EXPECT_LT(inside.r, 0.5);
    // x 195 is in the white stripe 19, so without blurring these two samples would be far apart.
    EXPECT_NEAR(px(img, 195, 200).r, inside.r, 0.08);
}

TEST_F(HeadlessTest, ABlurIsKeptUntilWhatIsBehindItChanges) {
    auto backdrop = View::make(Rect::make(0, 0, 390, 400));
    backdrop->setBackgroundColor(rgba(0.9, 0.2, 0.1));
    rootView().addSubview(backdrop);
    auto blur = View::make<BlurView>(BlurStyle::Dark, Rect::make(50, 100, 200, 100));
    rootView().addSubview(blur);
    auto first = sim->render(1);
    auto again = sim->render(1);
    // Two renders of an unchanged tree must cost one blur.
    EXPECT_EQ(blur->blurCount(), 1);
    EXPECT_EQ(px(first, 150, 150), px(again, 150, 150));
    backdrop->setBackgroundColor(rgba(0.1, 0.2, 0.9));
    auto changed = sim->render(1);
    EXPECT_EQ(blur->blurCount(), 2);
    // The count alone would not show that the new backdrop was read; blue now outweighing red
    // does.
    EXPECT_GT(px(changed, 150, 150).b, px(changed, 150, 150).r);
    // The same backdrop at another scale is another blur.
    sim->render(2);
    EXPECT_EQ(blur->blurCount(), 3);
}

TEST_F(HeadlessTest, ARepaintOfAViewInFrontKeepsTheBlurBehind) {
    auto backdrop = View::make(Rect::make(0, 0, 390, 400));
    backdrop->setBackgroundColor(rgba(0.9, 0.2, 0.1));
    rootView().addSubview(backdrop);
    auto blur = View::make<BlurView>(BlurStyle::Dark, Rect::make(0, 0, 390, 400));
    rootView().addSubview(blur);
    auto front = View::make(Rect::make(100, 100, 50, 50));
    front->setBackgroundColor(Color::white());
    rootView().addSubview(front);
    window->layoutTree();
    // This one canvas is kept for all three draws, so the partial pass starts from the pixels of
    // the finished frame. Layout has already been run by hand because the content is drawn here
    // without going through the simulator.
    auto canvas = draw::BitmapContext::create(390, 844);
    renderViewContent(*canvas, *window);
    EXPECT_EQ(blur->blurCount(), 1);
    // Only the view in front changed: its rectangle is drawn again over the kept canvas, whose
    // pixels around it still hold the finished frame.
    front->setBackgroundColor(Color::black());
    canvas->save();
    canvas->clipToRect(Rect::make(100, 100, 50, 50));
    // The blur view also lies under this rectangle, so the clipped pass meets it with only part of
    // its backdrop redrawn. The count must stay at 1 even so.
    canvas->clearRect(Rect::make(100, 100, 50, 50));
    renderViewContent(*canvas, *window);
    canvas->restore();
    EXPECT_EQ(blur->blurCount(), 1);
    auto img = canvas->makeImage();
    EXPECT_LT(px(img, 125, 125).r, 0.01);
    // The whole window again: the backdrop is read (unchanged) and the blur kept.
    renderViewContent(*canvas, *window);
    EXPECT_EQ(blur->blurCount(), 1);
}

TEST_F(HeadlessTest, ContentChangesMarkOnlyTheirRectangle) {
    auto holder = View::make(Rect::make(20, 30, 200, 200));
    auto inner = View::make(Rect::make(10, 5, 50, 40));
    holder->addSubview(inner);
    rootView().addSubview(holder);
    sim->render(1);
    window->clearDirty();
    inner->setNeedsContentDisplay();
    // A content-only change leaves isDirty() false and is reported through dirtyRect() alone, so
    // code that decides whether to redraw has to look at both.
    EXPECT_FALSE(window->isDirty());
    // The rectangle is in window coordinates: the inner origin (10, 5) plus the holder's (20, 30)
    // gives (30, 35).
    EXPECT_EQ(window->dirtyRect(), Rect::make(30, 35, 50, 40));
    holder->setNeedsContentDisplay();
    // The holder's rectangle already contains the inner one, so joining the two gives the holder's
    // own.
    EXPECT_EQ(window->dirtyRect(), Rect::make(20, 30, 200, 200));
    // Any other change redraws the whole window.
    inner->setBackgroundColor(Color::white());
    EXPECT_TRUE(window->isDirty());
    window->clearDirty();
    EXPECT_TRUE(window->dirtyRect().isEmpty());
}

TEST_F(HeadlessTest, LabelTextLandsWhereItsAlignmentSays) {
    rootView().setBackgroundColor(Color::white());
    auto label = View::make<Label>(Rect::make(0, 100, 390, 40));
    label->setText("MMMM");
    label->setFont(systemFont(30));
    label->setTextAlignment(TextAlignment::Right);
    rootView().addSubview(label);
    auto img = sim->render(1);
    // Counts dark pixels in the label's rows over columns x0 up to but not including x1, so the
    // two calls below share column 195 as a boundary without counting it twice.
    auto darkIn = [&](int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 100; y < 140; ++y)
                n += px(img, x, y).r < 0.5;
        return n;
    };
    EXPECT_EQ(darkIn(0, 195), 0);
    EXPECT_GT(darkIn(195, 390), 50);
}

TEST_F(HeadlessTest, SnapshotWritesAValidPNG) {
    rootView().setBackgroundColor(rgba(0, 0.5, 1));
    testsupport::TempDir dir;
    std::string path = dir.file("screen.png");
    ASSERT_TRUE(sim->renderPNG(path, 2).ok());
    // Binary mode matters because the PNG signature contains CR LF and LF bytes, which a text mode
    // stream may translate on some platforms.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto back = draw::loadImageFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value()->pixelWidth(), 780);
    EXPECT_EQ(back.value()->pixelHeight(), 1688);
}

TEST(ContentModes, PlacePicturesInTheBounds) {
    // Aspect fit scales by the smaller ratio, min(100/200, 100/100) = 0.5, giving 100 x 50 with
    // (100 - 50) / 2 = 25 above it. Aspect fill takes the larger ratio, 1, and centres the 200
    // wide result at (100 - 200) / 2 = -50. The last three modes keep the picture's size and only
    // place it, so parts may lie outside the box.
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    // A 200 x 100 picture in a 100 x 100 box.
    const Case cases[] = {
        { ContentMode::ScaleToFill, Rect::make(0, 0, 100, 100) },
        { ContentMode::ScaleAspectFit, Rect::make(0, 25, 100, 50) },
        { ContentMode::ScaleAspectFill, Rect::make(-50, 0, 200, 100) },
        { ContentMode::Center, Rect::make(-50, 0, 200, 100) },
        { ContentMode::Top, Rect::make(-50, 0, 200, 100) },
        { ContentMode::Left, Rect::make(0, 0, 200, 100) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(contentRect(c.mode, { 200, 100 }, Rect::make(0, 0, 100, 100)), c.expected) << int(c.mode);
}

TEST_F(HeadlessTest, ImageViewDrawsByItsContentMode) {
    rootView().setBackgroundColor(Color::white());
    auto iv = View::make<ImageView>(draw::Image::filled(20, 10, rgba(1, 0, 0)));
    iv->setFrame(Rect::make(0, 0, 100, 100));
    iv->setContentMode(ContentMode::ScaleAspectFit);
    rootView().addSubview(iv);
    EXPECT_FALSE(iv->isUserInteractionEnabled());
    auto img = sim->render(1);
    EXPECT_EQ(px(img, 50, 50), rgba(1, 0, 0));
    // Fitting the 20 x 10 picture scales it by 5 to 100 x 50, covering y 25 to 75, so y 10 shows
    // the background. Filling scales it by 10 to 200 x 100, which covers y 10 as well.
    EXPECT_EQ(px(img, 50, 10), Color::white());
    iv->setContentMode(ContentMode::ScaleAspectFill);
    img = sim->render(1);
    EXPECT_EQ(px(img, 50, 10), rgba(1, 0, 0));
}

TEST_F(HeadlessTest, ShadowsFallBesideTheirView) {
    rootView().setBackgroundColor(Color::white());
    auto v = View::make(Rect::make(100, 100, 50, 50));
    v->setBackgroundColor(rgba(0, 0, 1));
    v->setShadowColor(Color::black());
    v->setShadowOpacity(1);
    // A radius this close to zero keeps the shadow's edge sharp, so single pixels can be checked.
    v->setShadowRadius(0.01);
    v->setShadowOffset({ 10, 10 });
    rootView().addSubview(v);
    auto img = sim->render(1);
    EXPECT_EQ(px(img, 125, 125), rgba(0, 0, 1));
    // The shadow is the view's square moved to 110 to 160, so (155, 155) is in the shadow but past
    // the view's edge at 150. The point at x 95 is left of both.
    EXPECT_LT(px(img, 155, 155).r, 0.1);
    EXPECT_EQ(px(img, 95, 125), Color::white());
}
