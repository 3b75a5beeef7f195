// The font panel: the strip's geometry, rebuilds and empty lists, the slide rule, the choices it
// writes and reports, samples drawn to fill their labels, and the catalogue's fonts by name.
#include <fstream>
#include <map>
#include <regex>

#include "draw/Context.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTFont.hpp"
#include "model/MNTTextClip.hpp"
#include "panels/MNTFontSelectionView.hpp"
#include "support/TestSupport.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/Render.hpp"
#include "ui/ScrollView.hpp"
#include "ui/UiFixture.hpp"

namespace {

// The name is what the sample shows and what the width table looks up. The PostScript name is what
// ends up in the clip.
std::shared_ptr<MNTFont> font(const std::string& name, const std::string& postScriptName, double listingSize = 24) {
    auto f = std::make_shared<MNTFont>();
    f->setName(name);
    f->setPostScriptName(postScriptName);
    f->setListingSize(listingSize);
    return f;
}

// The shadow callback records the state it was given, so a toggle reported with the wrong value
// shows up in the list.
class Recorder : public MNTFontSelectionViewDelegate {
public:
    std::vector<std::string> events;
    void fontSelectionViewViewAppliedWithClip(MNTFontSelectionView&, const std::shared_ptr<MNTTextClip>&) override { events.push_back("applied"); }
    void fontSelectionViewViewUpdatedClip(MNTFontSelectionView&, const std::shared_ptr<MNTTextClip>&) override { events.push_back("updated"); }
    void fontSelectionViewViewToggledShadowForClip(MNTFontSelectionView&, bool shadow, const std::shared_ptr<MNTTextClip>&) override {
        events.push_back(shadow ? "shadow on" : "shadow off");
    }
};

// Replaces the source of the fonts, and in some tests the measuring of samples, so that the
// strip's geometry depends on chosen numbers and not on real fonts or a download.
class FontPanelTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // The source belongs to the class, not to one panel, so it is set before the panel is
        // created. It captures the fixture and must be cleared before the fixture goes.
        MNTFontSelectionView::setFontSourceForTesting([this](std::function<void(MNTFontSelectionView::FontList)> done) {
            // Later, on the main queue, as the catalogue answers.
            auto list = next;
            // The answer carries its own copy of the list, so a later change of next doesn't alter
            // one already queued.
            foundation::dispatch::asyncMain([done, list] { done(list); });
        });
        panel = MNTFontSelectionView::init();
        panel->setFrame(ui::Rect::make(0, 500, 375, 170));
        recorder = std::make_shared<Recorder>();
        panel->setDelegate(recorder);
        clip = std::make_shared<MNTTextClip>();
        // The tests count on these starting values: the sample for Raleway-Black is the
        // highlighted one, and alignment button 2 is selected.
        clip->setFontName("Raleway-Black");
        clip->setTextAlignment(2);
        panel->setClip(clip);
        rootView().addSubview(panel);
        sim->advance(0);
    }
    void TearDown() override {
        // Both hooks are shared by the whole class and would otherwise reach into later tests.
        MNTFontSelectionView::setFontSourceForTesting({});
        MNTFontButton::setSampleMeasureForTesting({});
        panel.reset();
        HeadlessTest::TearDown();
    }
    // The answer is queued on the main queue, so reloadFonts alone doesn't show the new list.
    // Advancing the simulation lets it arrive before the caller looks at the buttons.
    void load(MNTFontSelectionView::FontList list) {
        next = std::move(list);
        panel->reloadFonts();
        sim->advance(0.05);
    }
    // Samples measure as wide as the table says, by their names.
    void measureByName(std::map<std::string, double> widths) {
        // The origin (1.5, -4) and height 20 are fixed and differ from zero, so a label that
        // ignored the offset of the ink would be caught. Names not in the table measure 10 wide.
        MNTFontButton::setSampleMeasureForTesting([widths](const draw::AttributedString& s) {
            auto it = widths.find(s.string());
            return foundation::Rect::make(1.5, -4, it == widths.end() ? 10 : it->second, 20);
        });
    }

    MNTFontSelectionView::FontList next;
    std::shared_ptr<MNTFontSelectionView> panel;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<MNTTextClip> clip;
};

}  // namespace

TEST_F(FontPanelTest, SamplesAreLaidOutByTheirInkWidthsWithWholeNumberSteps) {
    measureByName({ { "A", 40.5 }, { "B", 60.2 }, { "C", 33 } });
    load({ font("A", "Amatic-Bold"), font("B", "BebasNeueBold"), font("C", "Raleway-Black") });
    auto buttons = panel->fontButtons();
    ASSERT_EQ(buttons.size(), 3u);
    struct Row {
        double x, width;
    };
    // A button is its ink width plus 15, and the next one starts 15 further on, cut to a whole
    // number. 10 + 55.5 + 15 = 80.5 gives 80, and 80 + 75.2 + 15 = 170.2 gives 170.
    const Row rows[] = { { 10, 55.5 }, { 80, 75.2 }, { 170, 48 } };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(buttons[i]->frame().origin.x, rows[i].x);
        EXPECT_DOUBLE_EQ(buttons[i]->frame().size.width, rows[i].width);
        EXPECT_DOUBLE_EQ(buttons[i]->frame().size.height, 70);
        EXPECT_EQ(buttons[i]->tag(), static_cast<int>(i));
        // The label is centred and as large as the glyphs; it draws them from (-x, h + y - ascender).
        const ui::Rect label = buttons[i]->fontLabel()->frame();
        // Half of the extra 15 on each side gives 7.5, and (70 - 20) / 2 gives 25.
        EXPECT_DOUBLE_EQ(label.origin.x, 7.5);
        EXPECT_DOUBLE_EQ(label.origin.y, 25);
        EXPECT_DOUBLE_EQ(label.size.width, rows[i].width - 15);
        const ui::Point p = buttons[i]->fontLabel()->drawingPoint();
        // Drawing starts at -1.5 to cancel the ink's own left offset, so the glyphs begin at the
        // label's edge.
        EXPECT_DOUBLE_EQ(p.x, -1.5);
        EXPECT_DOUBLE_EQ(p.y, 20 - 4 - buttons[i]->fontLabel()->font()->ascender());
    }
    // The same step after the last sample: 170 + 48 + 15 = 233.
    EXPECT_DOUBLE_EQ(panel->fontsScrollView()->contentSize().width, 233);
    // The clip's font is the one shown on; the style row appears with the list.
    EXPECT_EQ(buttons[2]->backgroundColor(), MNTFontSelectionView::highlightColor(true));
    EXPECT_EQ(buttons[0]->backgroundColor(), MNTFontSelectionView::highlightColor(false));
    EXPECT_FALSE(panel->shadowToggleButton()->isHidden());
    EXPECT_FALSE(panel->textAlignmentLabel()->isHidden());
    EXPECT_TRUE(panel->errorLabel()->isHidden());
}

TEST_F(FontPanelTest, ARebuildReplacesTheSamplesAndAnEmptyListKeepsTheOldFonts) {
    EXPECT_TRUE(panel->shadowToggleButton()->isHidden()) << "hidden until fonts are loaded";
    load({ font("A", "Amatic-Bold"), font("B", "BebasNeueBold") });
    // A foreign view among the samples. A rebuild may take away only the font buttons, so this one
    // must still be there afterwards.
    auto indicator = ui::View::make<ui::ImageView>();
    panel->fontsScrollView()->addSubview(indicator);
    load({ font("C", "Chunkfive"), font("D", "Edo"), font("E", "Exo-Regular") });
    auto buttons = panel->fontButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->font()->name(), "C");
    EXPECT_EQ(indicator->superview(), panel->fontsScrollView());

    load({});
    EXPECT_TRUE(panel->fontButtons().empty());
    EXPECT_FALSE(panel->errorLabel()->isHidden());
    EXPECT_EQ(panel->errorLabel()->text(), "Fonts Can't Be Loaded, Check Your Internet Connection");
    EXPECT_TRUE(panel->shadowToggleButton()->isHidden());
    EXPECT_TRUE(panel->textAlignmentLabel()->isHidden());
    for (int tag = 1; tag <= 4; ++tag)
        EXPECT_TRUE(panel->alignmentButton(tag)->isHidden());
    // The empty answer clears the buttons but not the font list, which still holds the three fonts
    // loaded before.
    ASSERT_EQ(panel->fonts().size(), 3u);
    EXPECT_EQ(panel->fonts()[2]->name(), "E");
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(FontPanelTest, ATappedSampleNearAnEdgeSlidesToTheCentre) {
    // Every sample 80 wide: at 10, 105, 200, 295, 390, ...
    MNTFontButton::setSampleMeasureForTesting([](const draw::AttributedString&) { return foundation::Rect::make(0, 0, 65, 20); });
    // The measure is replaced before the list is loaded, because the samples are laid out during
    // the load.
    MNTFontSelectionView::FontList list = MNTContentManager::fonts();
    list.resize(8);
    load(list);
    struct Row {
        const char* what;
        int button;
        double offset;
        double expected;  // the offset after the tap
    };
    // Buttons start at 10 + 95 * i, and centring puts the offset at x + 40 - 187.5, half of the
    // 375 wide strip. Button 1 would give 105 + 40 - 187.5 = -42.5 and is held at 0. Button 7
    // gives 527.5 and is allowed to pass the end of the content.
    const Row rows[] = {
        { "left edge at 20: centring would go below 0", 1, 85, 0 },
        { "in the middle: stays", 2, 0, 0 },
        { "within 0.7 of its width of the right edge", 3, 0, 295 + 40 - 187.5 },
        { "past the right edge, no upper bound", 7, 0, 675 + 40 - 187.5 },
        { "left edge inside the band on the left", 2, 170, 170 + 30 + 40 - 187.5 },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        panel->fontsScrollView()->setContentOffset({ r.offset, 0 });
        recorder->events.clear();
        // The handler is called directly, since some rows use a button that lies outside the
        // visible part and couldn't be touched.
        panel->fontButtonTapped(*panel->fontButtons()[r.button]);
        // Gives the slide time to end, so that the final offset is read and not one on the way.
        sim->advance(0.3);
        EXPECT_DOUBLE_EQ(panel->fontsScrollView()->contentOffset().x, r.expected);
        EXPECT_EQ(panel->fontsScrollView()->contentOffset().y, 0);
        // The font changes whether or not the strip moves.
        EXPECT_EQ(clip->fontName(), list[r.button]->postScriptName());
        EXPECT_EQ(recorder->events, (std::vector<std::string> { "updated" }));
    }
}

TEST_F(FontPanelTest, ChoicesAreWrittenIntoTheClipAndReported) {
    load({ font("Amatic", "Amatic-Bold"), font("Bebas", "BebasNeueBold") });
    ASSERT_TRUE(sim->tapId("font.button.1"));
    // The second tap changes nothing in the clip but is still reported. With the alignment choice
    // it accounts for the three "updated" events below.
    ASSERT_TRUE(sim->tapId("font.button.1"));
    EXPECT_EQ(clip->fontName(), "BebasNeueBold");
    EXPECT_EQ(panel->fontButtons()[1]->backgroundColor(), MNTFontSelectionView::highlightColor(true));
    EXPECT_EQ(panel->fontButtons()[0]->backgroundColor(), MNTFontSelectionView::highlightColor(false));

    EXPECT_TRUE(panel->alignmentButton(2)->isSelected());
    ASSERT_TRUE(sim->tapId("font.align.4"));
    EXPECT_EQ(clip->textAlignment(), 4);
    // The alignment buttons exclude each other: choosing 4 must also deselect 2, where the clip
    // began.
    for (int tag = 1; tag <= 4; ++tag)
        EXPECT_EQ(panel->alignmentButton(tag)->isSelected(), tag == 4) << tag;

    ASSERT_TRUE(sim->tapId("font.shadow"));
    EXPECT_TRUE(clip->hasShadow());
    EXPECT_EQ(panel->shadowToggleButton()->backgroundColor(), MNTFontSelectionView::highlightColor(true));
    ASSERT_TRUE(sim->tapId("font.shadow"));
    EXPECT_FALSE(clip->hasShadow());
    ASSERT_TRUE(sim->tapId("font.done"));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "updated", "updated", "updated", "shadow on", "shadow off", "applied" }));

    // Another clip refreshes the controls; an alignment outside 1 to 4 selects none.
    auto other = std::make_shared<MNTTextClip>();
    // All values are set before setClip, which is where the panel reads them into its controls.
    other->setTextAlignment(7);
    other->setHasShadow(true);
    other->setFontName("Amatic-Bold");
    panel->setClip(other);
    for (int tag = 1; tag <= 4; ++tag)
        EXPECT_FALSE(panel->alignmentButton(tag)->isSelected()) << tag;
    EXPECT_TRUE(panel->shadowToggleButton()->isSelected());
    EXPECT_EQ(panel->fontButtons()[0]->backgroundColor(), MNTFontSelectionView::highlightColor(true));
    EXPECT_EQ(panel->fontButtons()[1]->backgroundColor(), MNTFontSelectionView::highlightColor(false));
}

// The label's glyphs touch its left, top and bottom edges, whatever the font's ascent and descent.
TEST(FontLabel, GlyphsFillTheLabel) {
    // Real faces with their real measures are used here; no measuring hook is set.
    for (const char* ps : { "BebasNeueBold", "GreatVibes-Regular", "Pacifico", "LeagueGothic-Italic" }) {
        SCOPED_TRACE(ps);
        auto f = font("Typography", ps, 24);
        const auto sample = MNTFontButton::sampleStringForFont(*f);
        const foundation::Rect bounds = draw::boundingRect(sample);
        ASSERT_GT(bounds.size.height, 0);
        auto label = MNTFontLabel::initWithFrame(ui::Rect::make(0, 0, bounds.size.width, bounds.size.height), sample, bounds);
        // Four pixels to a point, so the tolerance of 0.5 points below is two pixels.
        constexpr double kScale = 4;
        const int pad = 8;
        // A margin of 8 pixels on each side catches ink that falls outside the label. Without it
        // such ink would be cut off at the bitmap's edge and look like a perfect fit.
        auto ctx = draw::BitmapContext::create(static_cast<int>(std::ceil(bounds.size.width * kScale)) + 2 * pad,
                                               static_cast<int>(std::ceil(bounds.size.height * kScale)) + 2 * pad, draw::Origin::TopLeft, kScale);
        ASSERT_TRUE(ctx);
        // Translation is in points, so the 8 pixels of margin become 2.
        ctx->translate(pad / kScale, pad / kScale);
        label->draw(*ctx, label->bounds());
        // The limits start beyond the opposite edges. If nothing is drawn, maxY stays -1 and the
        // check after the loop fails.
        int minX = ctx->pixelWidth(), minY = ctx->pixelHeight(), maxY = -1;
        for (int y = 0; y < ctx->pixelHeight(); ++y)
            for (int x = 0; x < ctx->pixelWidth(); ++x)
                if (ctx->pixelAt(x, y)->a > 0.2) {
                    // Only pixels with alpha above 0.2 count, which keeps the faint fringe of
                    // smoothed edges out of the limits.
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        ASSERT_GE(maxY, 0);
        EXPECT_NEAR((minX - pad) / kScale, 0, 0.5);
        EXPECT_NEAR((minY - pad) / kScale, 0, 0.5);
        // Adding 1 turns the last inked row into its lower edge: for a label 20 high, rows 8 to 87
        // give (87 + 1 - 8) / 4 = 20.
        EXPECT_NEAR((maxY + 1 - pad) / kScale, bounds.size.height, 0.5);
    }
}

// Every catalogue font is drawn by the face its alias names, never by a silent stand-in.
TEST(FontCatalogue, EveryFontResolvesToItsAliasedFace) {
    std::ifstream in(std::string(MONTARO_SOURCE_DIR) + "/resources/fonts/fonts.conf");
    ASSERT_TRUE(in);
    const std::string conf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> aliases;
    // Pairs the family asked for with the one put in its place. The edit element must follow its
    // test with only white space between them, or the alias isn't found.
    const std::regex match(R"(<test name="family"[^>]*><string>([^<]+)</string></test>\s*<edit name="family"[^>]*><string>([^<]+)</string>)");
    for (auto it = std::sregex_iterator(conf.begin(), conf.end(), match); it != std::sregex_iterator(); ++it)
        aliases[(*it)[1]] = (*it)[2];
    // Capturing starts before any font is looked up, so a message logged while a face is resolved
    // is seen by the last check.
    testsupport::LogCapture log;
    const auto fonts = MNTContentManager::fonts();
    // Adding or removing a catalogue font means changing this number, and each new font needs an
    // alias in the configuration.
    ASSERT_EQ(fonts.size(), 38u);
    for (const auto& f : fonts) {
        SCOPED_TRACE(f->postScriptName());
        auto it = aliases.find(f->postScriptName());
        ASSERT_NE(it, aliases.end()) << "no alias";
        auto face = draw::Font::exact(f->postScriptName(), f->listingSize());
        ASSERT_TRUE(face);
        EXPECT_FALSE(face->isFallback());
        // Compares with the target of the alias, so a face that loads but belongs to another
        // family fails too.
        EXPECT_EQ(face->family(), it->second);
        // A face may resolve and yet draw nothing for its sample, which would leave an empty
        // button in the strip.
        EXPECT_GT(draw::boundingRect(MNTFontButton::sampleStringForFont(*f)).size.width, 0);
    }
    EXPECT_FALSE(log.has("has no face"));
}
