// The panels' numbers: option rows, clip durations and animations, the duration ruler, names,
// volume labels and the transition row.
#include "PanelsFixture.hpp"
#include "model/MNTContentManager.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"

using namespace paneltest;
using foundation::Time;

namespace {

// Tags come out in the order in which the panel lists its buttons, so comparing the result checks
// the order of the row as well as its members.
std::vector<int> optionTags(MNTVideoClipOptionsMenuView& panel) {
    std::vector<int> tags;
    for (auto* b : panel.optionButtons())
        tags.push_back(b->tag());
    return tags;
}

class PickerReports : public MNTDurationPickerDelegate {
public:
    std::vector<double> values;
    void durationPickerChangedValue(MNTDurationPicker&, double seconds) override { values.push_back(seconds); }
};

}  // namespace

// One panel gets two clips in a row, since buttons left from the first would only show after the
// second setClip. The clip marked as created from an image loses tags 7 and 5; the others keep
// their order.
TEST_F(MenuTest, OptionRowsFollowTheClipAndLeaveNoStaleButtons) {
    auto* panel = menu->videoClipOptionsMenuView();
    auto movie = project->videoClips().front();
    auto still = project->videoClips().back();
    still->setIsCreatedFromImage(true);
    panel->setClip(movie);
    EXPECT_EQ(optionTags(*panel), (std::vector<int> { 1, 7, 2, 5, 6, 4 }));
    panel->setClip(still);
    EXPECT_EQ(optionTags(*panel), (std::vector<int> { 1, 2, 6, 4 }));
    // The container is counted too, because a button dropped from the panel's own list could still
    // be a subview and stay on screen.
    EXPECT_EQ(panel->menuButtonsContainerView()->subviews().size(), 4u);
    // Four buttons spread with equal gaps over the full width, 7 below the top.
    auto buttons = panel->optionButtons();
    // Four 60-wide buttons leave 150 of the 390, split into five gaps of 30: the buttons start at
    // 30, 120, 210 and 300, and the last ends 30 before the right edge.
    const double gap = (390 - 4 * 60) / 5.0;
    for (size_t i = 0; i < buttons.size(); ++i)
        uitest::expectRectNear(buttons[i]->frame(), ui::Rect::make(gap + i * (60 + gap), 7, 60, 50));
    menu->showMenuForClip(movie);
    settle();
    ASSERT_TRUE(sim->tapId("options.trim"));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "option " + movie->clipID() + " 7" }));
}

TEST_F(MenuTest, TextPanelCutsAnimationsToHalfAndTheClipToTheProject) {
    auto* panel = menu->textClipSettingsView();
    struct Case {
        double clip, in, out;
        double wantClip, wantIn, wantOut;
    };
    // Columns are clip, in and out before setClip, then the same three after it. In the last row
    // the clip is first cut from 12 to the project's 10, so the out animation of 8 becomes 5;
    // halving before the cut would give 6.
    const Case cases[] = {
        { 3, 2, 0.2, 3, 1.5, 0.2 },     // more than half: half
        { 3, 1.5, 1.5, 3, 1.5, 1.5 },   // exactly half stays
        { 12, 0.5, 8, 10, 0.5, 5 },     // longer than the project: cut, then half of that
    };
    for (const auto& c : cases) {
        auto text = textClip(c.clip);
        text->setAnimateInDuration(sec(c.in));
        text->setAnimateOutDuration(sec(c.out));
        panel->setClip(text);
        EXPECT_EQ(text->duration(), sec(c.wantClip)) << c.clip;
        EXPECT_EQ(text->animateInDuration(), sec(c.wantIn)) << c.clip;
        EXPECT_EQ(text->animateOutDuration(), sec(c.wantOut)) << c.clip;
        EXPECT_EQ(panel->durationPicker()->maxDuration(), 10);
        EXPECT_EQ(panel->durationPicker()->selectedDuration(), c.wantClip);
    }
    auto text = textClip(3);
    panel->setClip(text);
    // The ruler's report is handed to the panel directly. 2.4 s in units of 1/600 s is 1440, and
    // value and timescale are checked separately to pin the unit too.
    panel->durationPickerChangedValue(*panel->durationPicker(), 2.4);
    EXPECT_EQ(text->duration().value, 1440);
    EXPECT_EQ(text->duration().timescale, 600);
}

// Unlike the text panel, this one leaves a 2 s animation on a 3 s clip when the clip is set,
// although half would be 1.5. Animations are limited to half once the ruler sets a duration or the
// project's length cuts the clip.
TEST_F(MenuTest, ImagePanelKeepsAnimationsOfAClipThatFitsAndTheRulerHalvesThem) {
    auto* panel = menu->imageClipSettingsView();
    auto image = std::make_shared<MNTImageClip>();
    image->setDuration(sec(3));
    image->setAnimateInDuration(sec(2));
    panel->setClip(image);
    EXPECT_EQ(image->animateInDuration(), sec(2));
    struct Case {
        double ruler, wantIn;
    };
    for (const Case& c : { Case { 1.0, 0.5 }, Case { 1.2, 0.6 }, Case { 3, 1 } }) {
        // Both values are put back in every round because the round before changed them. At ruler
        // 3 half would be 1.5, so the 1 s animation stays.
        image->setDuration(sec(4));
        image->setAnimateInDuration(sec(1));
        panel->durationPickerChangedValue(*panel->durationPicker(), c.ruler);
        EXPECT_EQ(image->animateInDuration(), sec(c.wantIn)) << c.ruler;
    }
    auto longer = std::make_shared<MNTImageClip>();
    longer->setDuration(sec(14));
    longer->setAnimateOutDuration(sec(6));
    panel->setClip(longer);
    EXPECT_EQ(longer->duration(), sec(10));
    EXPECT_EQ(longer->animateOutDuration(), sec(5));
}

TEST_F(HeadlessTest, DurationPickerTilesAndReadings) {
    auto picker = MNTDurationPicker::initWithSize({ 370, 50 });
    struct Tiles {
        double max;
        size_t tiles;
    };
    // The expected counts fit one tile per full 2 s: 10 gives 5, 9 gives 4 with the odd second
    // left out, and 0.5 still gets two.
    for (const Tiles& t : { Tiles { 10, 5 }, Tiles { 9, 4 }, Tiles { 0.5, 2 } }) {
        picker->setMaxDuration(t.max);
        EXPECT_EQ(picker->tileCount(), t.tiles) << t.max;
        EXPECT_EQ(picker->scrollView()->contentSize().width, 400.0 * t.tiles) << t.max;
    }
    struct Reading {
        double raw, min, max, want;
    };
    // A raw reading goes up to the next tenth (3.21 to 3.3) and is held between min and max. 9.97
    // would become 10, past the maximum, so it comes back as 9.97.
    const Reading readings[] = { { 3.21, 0.2, 10, 3.3 }, { 0.05, 0.2, 10, 0.2 }, { 9.97, 0.2, 9.97, 9.97 }, { 12, 0.2, 9.97, 9.97 } };
    for (const auto& r : readings)
        EXPECT_FLOAT_EQ(MNTDurationPicker::readValue(r.raw, r.min, r.max), r.want) << r.raw;
    EXPECT_EQ(MNTDurationPicker::timeText(65.25), "01:05.2");
    EXPECT_EQ(MNTDurationPicker::timeText(5.5), "05.5");
}

TEST_F(HeadlessTest, DurationPickerReportsEveryUserMoveButNotTheOwnersValue) {
    auto picker = MNTDurationPicker::initWithSize({ 370, 50 });
    rootView().addSubview(picker);
    picker->setFrame(ui::Rect::make(10, 400, 370, 50));
    auto reports = std::make_shared<PickerReports>();
    picker->setDelegate(reports);
    picker->setMaxDuration(10);
    // A value set by the owner moves the strip and the label but is not reported, so an owner does
    // not hear its own change back as a user's move.
    picker->setSelectedDuration(4);
    EXPECT_TRUE(reports->values.empty());
    // Five tiles of 400 less the visible 370 leave 1630 of travel for 10 s, so 4 s lies at offset
    // 652.
    const double travel = 2000 - 370;
    EXPECT_NEAR(picker->scrollView()->contentOffset().x, 4 * travel / 10, 1e-9);
    EXPECT_EQ(picker->durationLabel()->text(), "04.0");
    // A drag reports each position; MAX reports the frames of its move and ends at the maximum.
    sim->drag({ 200, 425 }, { 120, 425 }, 0.3, 8);
    EXPECT_GE(reports->values.size(), 4u);
    reports->values.clear();
    // Any motion after the release gets two seconds to run out, and its reports are dropped, so
    // the counts below come from the MAX move alone.
    sim->advance(2);
    reports->values.clear();
    picker->maxButtonTapped();
    sim->advance(0.5);
    ASSERT_GE(reports->values.size(), 3u);
    EXPECT_EQ(reports->values.back(), 10);
    EXPECT_EQ(picker->selectedDuration(), 10);
    EXPECT_NEAR(picker->scrollView()->contentOffset().x, travel, 1e-9);
    reports->values.clear();
    picker->minButtonTapped();
    sim->advance(0.5);
    ASSERT_FALSE(reports->values.empty());
    EXPECT_FLOAT_EQ(reports->values.back(), 0.2);
    EXPECT_NEAR(picker->scrollView()->contentOffset().x, 0.2 * travel / 10, 1e-9);
}

TEST_F(HeadlessTest, DurationPickerWithoutTravelKeepsItsValue) {
    // A strip wider than its content (maximum 3 on a wide window), and a maximum of 0.
    for (double max : { 3.0, 0.0 }) {
        auto picker = MNTDurationPicker::initWithSize({ 900, 50 });
        auto reports = std::make_shared<PickerReports>();
        picker->setDelegate(reports);
        picker->setMaxDuration(max);
        picker->setSelectedDuration(max);
        // The offset is forced to 30 and the scroll handler called by hand, so a reading is
        // attempted where offset and duration have no usable ratio.
        picker->scrollView()->setContentOffset({ 30, 0 });
        picker->scrollViewDidScroll(*picker->scrollView());
        EXPECT_TRUE(reports->values.empty()) << max;
        EXPECT_EQ(picker->durationLabel()->text(), MNTDurationPicker::timeText(max));
    }
}

TEST_F(MenuTest, AnimationSliderWritesTheEditedSideInWholeSixHundredths) {
    auto* panel = menu->clipAnimationSettingsView();
    auto text = textClip(3);
    text->setAnimateInDuration(sec(0.2));
    text->setAnimateOutType(4);
    panel->setClip(text);
    // The slider ends at 1.5, half of the 3 s clip. The panel opens on the in side, whose type is
    // 0, hence the highlight on 0 until OUT is tapped.
    EXPECT_EQ(panel->animationDurationSlider()->minimumValue(), 0);
    EXPECT_EQ(panel->animationDurationSlider()->maximumValue(), 1.5);
    EXPECT_DOUBLE_EQ(panel->animationDurationSlider()->value(), 0.2);
    EXPECT_EQ(panel->animationDurationValueLabel()->text(), "0.2 Secs");
    EXPECT_TRUE(panel->isTypeHighlighted(0));
    panel->animateModeButtonTapped(*panel->animateOutButton());
    EXPECT_TRUE(panel->isTypeHighlighted(4));
    struct Case {
        double slider;
        int64_t want;
        const char* shown;
    };
    // 0.5 s is 300 units. 0.4999 s is 299.94 and is stored as 299, the fraction dropped, while the
    // label rounds to one decimal and still reads 0.5.
    for (const Case& c : { Case { 0.5, 300, "0.5 Secs" }, Case { 0.4999, 299, "0.5 Secs" } }) {
        panel->animationDurationSlider()->setValue(c.slider);
        panel->animationDurationSliderValueChanged();
        EXPECT_EQ(text->animateOutDuration(), Time::make(c.want, 600)) << c.slider;
        EXPECT_EQ(panel->animationDurationValueLabel()->text(), c.shown);
    }
    EXPECT_EQ(text->animateInDuration(), sec(0.2));
    // Fade while OUT is edited changes the out kind only; IN highlights its own kind again.
    panel->menuButtonTappedWithTag(*panel->typeButtons()[1], 1);
    EXPECT_EQ(text->animateOutType(), 1);
    EXPECT_EQ(text->animateInType(), 0);
    panel->animateModeButtonTapped(*panel->animateInButton());
    EXPECT_TRUE(panel->isTypeHighlighted(0));
    EXPECT_FALSE(panel->isTypeHighlighted(1));
}

TEST(PanelNames, CutAtFifteenCharactersAndUpperCased) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // Exactly fifteen characters already get the dots although nothing is cut off. A cut at
    // fifteen bytes would split the eighth é, and ß grows into SS, so upper-casing can lengthen a
    // name.
    const Case cases[] = {
        { "Fourteen chars", "FOURTEEN CHARS" },
        { "Fifteen chars!!", "FIFTEEN CHARS!!..." },
        { "Sixteen chars!!!", "SIXTEEN CHARS!!..." },
        // Counted in characters: fifteen two-byte letters are cut after the fifteenth.
        { "ééééééééééééééé", "ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ..." },
        { "straße", "STRASSE" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mntpanels::titleName(c.name), c.shown) << c.name;
}

TEST_F(MenuTest, EffectPanelTitleExposureAndVolumeLabels) {
    auto effect = assetClip<MNTVideoEffectClip>("E");
    effect->setExposure(0.25);
    menu->videoFXClipSettingsView()->setClip(effect);
    EXPECT_EQ(menu->videoFXClipSettingsView()->titleLabel()->text().rfind("VFX - ", 0), 0u);
    EXPECT_EQ(menu->videoFXClipSettingsView()->exposureValueLabel()->text(), "25");
    EXPECT_EQ(MNTVideoFXClipSettingsView::exposureText(-0.5), "-50");
    auto* volume = menu->soundVolumeSettingsView();
    struct Case {
        double volume;
        const char* shown;
    };
    // Percentages drop the fraction: 0.999 shows 99, and 100 needs a full 1. The 0 must stay last,
    // because the label's place below is measured with the volume this loop ends on.
    for (const Case& c : { Case { 0.999, "99" }, Case { 1, "100" }, Case { 0.257, "25" }, Case { 0, "0" } }) {
        effect->setVolume(c.volume);
        volume->setClip(effect);
        EXPECT_EQ(volume->volumeSliderValueLabel()->text(), c.shown) << c.volume;
    }
    // At 0 the label stands over the slider's left end, 30 above its centre.
    const ui::Rect slider = volume->volumeSlider()->frame();
    EXPECT_NEAR(volume->volumeSliderValueLabel()->center().x, slider.minX(), 1e-3);
    EXPECT_NEAR(volume->volumeSliderValueLabel()->center().y, slider.midY() - 30, 1e-3);
    // The slider changes the clip and sends nothing.
    volume->volumeSlider()->setValue(0.4);
    volume->volumeSliderValueChanged();
    EXPECT_DOUBLE_EQ(effect->volume(), 0.4);
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(MenuTest, TransitionRowMarksDimsAndReports) {
    auto* panel = menu->transitionSelectionView();
    ASSERT_EQ(panel->transitions().size(), 10u);
    auto fresh = std::make_shared<MNTTransitionClip>();
    fresh->setDuration(Time::make(300, 600));
    fresh->setPlacedBetweenTwoVideoClips(true);
    panel->setTransitionClip(fresh);
    const auto& buttons = panel->transitionButtons();
    ASSERT_EQ(buttons.size(), 10u);
    EXPECT_EQ(buttons[0]->imageView()->borderWidth(), 2);
    EXPECT_EQ(buttons[0]->imageView()->borderColor(), mntpanels::appColor(2));
    for (size_t i = 1; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->imageView()->borderWidth(), 1);
        EXPECT_EQ(buttons[i]->alpha(), 1);
    }
    EXPECT_EQ(panel->durationSlider()->alpha(), 0);
    EXPECT_EQ(panel->durationLabel()->alpha(), 0);
    EXPECT_EQ(panel->durationValueLabel()->text(), "0.5 Secs");
    EXPECT_EQ(panel->listScrollView()->contentSize().width, 80 * 10 + 15);

    // This clip differs from the first in not being marked as placed between two video clips. Then
    // just the first two buttons stay at full alpha.
    auto last = std::make_shared<MNTTransitionClip>();
    last->setDuration(Time::make(300, 600));
    panel->setTransitionClip(last);
    for (size_t i = 0; i < panel->transitionButtons().size(); ++i)
        EXPECT_EQ(panel->transitionButtons()[i]->alpha(), i < 2 ? 1 : 0.4) << i;

    // A released drag that ends outside the slider still reports the duration.
    menu->showMenuForClip(fresh);
    settle();
    // For a clip without a transition the slider stands at alpha 0, so the test shows it before
    // dragging.
    panel->durationSlider()->setAlpha(1);
    ui::Point thumb = sim->centerOf(panel->durationSlider());
    // The press lands 5 points inside the slider's left end and the release 120 above its centre
    // line. Only the start of the message is checked, not the number.
    sim->drag({ thumb.x - panel->durationSlider()->bounds().size.width / 2 + 5, thumb.y }, { thumb.x, thumb.y - 120 }, 0.3, 6);
    ASSERT_FALSE(recorder->events.empty());
    EXPECT_EQ(recorder->events.back().rfind("transitionDuration ", 0), 0u);
}
