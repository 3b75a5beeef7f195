/*
 * Drives controls, labels, scroll views, collections and text inputs through simulated touches,
 * wheel steps and keys, then reads the resulting state. Input goes in at window coordinates, so
 * the numbers in the tests follow from the frames given to the views. Control targets and
 * delegates count events, which shows when a change is reported as well as what it is. Scrolling
 * after a release needs sim->advance, because deceleration and paging run on the simulated clock.
 */
#include <set>

#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"
#include "ui/SegmentedControl.hpp"
#include "ui/TextField.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;

TEST_F(HeadlessTest, ButtonStatesPickTitlesAndImages) {
    auto b = View::make<Button>(Rect::make(100, 100, 120, 44));
    rootView().addSubview(b);
    auto normal = draw::Image::filled(4, 4, Color::white());
    auto selected = draw::Image::filled(4, 4, Color::black());
    b->setTitle("Play");
    b->setImage(normal);
    b->setImage(selected, ControlStateSelected);
    EXPECT_EQ(b->currentTitle(), "Play");
    EXPECT_EQ(b->currentImage(), normal);
    b->setSelected(true);
    EXPECT_EQ(b->currentImage(), selected);
    // Nothing was set for this combination of states, so the normal title is the fallback.
    EXPECT_EQ(b->titleForState(ControlStateSelected | ControlStateHighlighted), "Play");
    int ups = 0, outside = 0;
    b->addTarget(ControlEventTouchUpInside, [&](Control&) { ups++; });
    b->addTarget(ControlEventTouchUpOutside, [&](Control&) { outside++; });
    sim->tap({ 160, 122 });
    EXPECT_EQ(ups, 1);
    // The touch starts on the button and lifts at y = 400, far below its edge at 144, so it counts
    // as outside and not as a press.
    sim->drag({ 160, 122 }, { 160, 400 });
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(outside, 1);
    b->setEnabled(false);
    sim->tap({ 160, 122 });
    EXPECT_EQ(ups, 1);
}

TEST_F(HeadlessTest, SliderFollowsTheThumbAndSwitchToggles) {
    auto s = View::make<Slider>(Rect::make(20, 100, 328, 40));
    s->setMaximumValue(10);
    rootView().addSubview(s);
    int changes = 0;
    s->addTarget(ControlEventValueChanged, [&](Control&) { changes++; });
    // The thumb is 28 wide: its centre starts at x = 20 + 14 and travels 300 points.
    sim->drag({ 34, 120 }, { 184, 120 });
    EXPECT_NEAR(s->value(), 5, 1e-6);
    EXPECT_GT(changes, 0);
    // A touch on the track away from the thumb does not move it.
    sim->drag({ 300, 120 }, { 320, 120 });
    EXPECT_NEAR(s->value(), 5, 1e-6);

    auto sw = View::make<Switch>(Rect::make(20, 200, 51, 31));
    rootView().addSubview(sw);
    bool on = false;
    // The cast holds because this target is added to a Switch only. Reading isOn() inside the
    // handler shows that the state has changed before the event goes out.
    sw->addTarget(ControlEventValueChanged, [&](Control& c) { on = static_cast<Switch&>(c).isOn(); });
    sim->tap({ 45, 215 });
    EXPECT_TRUE(on);
    EXPECT_TRUE(sw->isOn());
}

TEST_F(HeadlessTest, SegmentsAndPageDots) {
    auto seg = View::make<SegmentedControl>(Rect::make(0, 100, 300, 30));
    seg->setItems({ "16:9", "1:1", "9:16" });
    rootView().addSubview(seg);
    int changes = 0;
    seg->addTarget(ControlEventValueChanged, [&](Control&) { changes++; });
    // Three segments share 300 points, so x = 250 lies in the third. Tapping it again changes
    // nothing and sends no second event.
    sim->tap({ 250, 115 });
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    sim->tap({ 250, 115 });
    EXPECT_EQ(changes, 1);

    auto pages = View::make<PageControl>(Rect::make(0, 200, 200, 30));
    pages->setNumberOfPages(3);
    rootView().addSubview(pages);
    // A tap on the right half goes one page forward and one on the left half goes back. Three
    // forward taps from page 0 stop at 2, the last page, without wrapping round.
    sim->tap({ 150, 215 });
    sim->tap({ 150, 215 });
    sim->tap({ 150, 215 });
    EXPECT_EQ(pages->currentPage(), 2);
    sim->tap({ 20, 215 });
    EXPECT_EQ(pages->currentPage(), 1);
}

TEST_F(HeadlessTest, LabelShrinksAndTruncates) {
    auto label = View::make<Label>(Rect::make(0, 0, 60, 20));
    label->setText("A rather long caption");
    label->setFont(systemFont(17));
    EXPECT_NE(label->displayedText(), label->text());
    // The ellipsis takes three bytes in UTF-8, which is why the last three bytes are compared.
    EXPECT_EQ(label->displayedText().substr(label->displayedText().size() - 3), "\u2026");
    label->setAdjustsFontSizeToFitWidth(true);
    EXPECT_LT(label->effectiveFont()->pointSize(), 17);
    label->setMinimumScaleFactor(0.9);
    EXPECT_GE(label->effectiveFont()->pointSize(), 17 * 0.9 - 1e-9);
    // A short text gets the full 17 points back, so shrinking starts from the font that was set
    // and not from the last shrunken size.
    label->setText("Hi");
    EXPECT_EQ(label->effectiveFont()->pointSize(), 17);
    EXPECT_EQ(label->displayedText(), "Hi");
}

TEST_F(HeadlessTest, AMultiLineLabelShrinksUntilItsLinesFit) {
    auto label = View::make<Label>(Rect::make(0, 0, 50, 50));
    label->setText("Tap For Options\nOr Drag To Reorder");
    label->setFont(systemFont(12));
    label->setNumberOfLines(2);
    // Measures the text on its own at the label's width of 50 points. The check right after it
    // makes sure that the text needs more than two lines at size 12, without which the shrinking
    // would prove nothing.
    auto lines = [&](const Font& f) {
        return draw::TextLayout::wrapped(draw::AttributedString(label->text(), { f, std::nullopt }), 50).lineCount();
    };
    ASSERT_GT(lines(label->font()), 2);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    Font f = label->effectiveFont();
    EXPECT_LT(f->pointSize(), 12);
    EXPECT_GE(f->pointSize(), 12 * 0.3);
    EXPECT_LE(lines(f), 2);
    // A text that already fits keeps its size.
    label->setText("Tap");
    EXPECT_EQ(label->effectiveFont()->pointSize(), 12);
}

namespace {
// Counts callbacks, so that a test can tell continuous scroll reports from the single one at the
// end of a glide.
class Tracking : public ScrollViewDelegate {
public:
    int scrolls = 0, endedDecelerating = 0;
    void scrollViewDidScroll(ScrollView&) override { scrolls++; }
    void scrollViewDidEndDecelerating(ScrollView&) override { endedDecelerating++; }
};
}  // namespace

TEST_F(HeadlessTest, ScrollViewDragsDeceleratesPagesAndWheels) {
    auto sv = View::make<ScrollView>(Rect::make(0, 0, 390, 400));
    sv->setContentSize({ 390, 2000 });
    rootView().addSubview(sv);
    auto d = std::make_shared<Tracking>();
    sv->setDelegate(d);
    // A drag moves the content with the finger, and it glides on a little after the release.
    sim->drag({ 200, 300 }, { 200, 200 }, 0.5, 10);
    EXPECT_NEAR(sv->contentOffset().y, 100, 1e-6);
    EXPECT_GT(d->scrolls, 5);
    sim->advance(3);
    double glide = sv->contentOffset().y - 100;
    EXPECT_GT(glide, 50);
    EXPECT_EQ(d->endedDecelerating, 1);
    // A quick fling goes much further, and stops within the content.
    sim->drag({ 200, 350 }, { 200, 150 }, 0.05, 5);
    double atRelease = sv->contentOffset().y;
    EXPECT_TRUE(sv->isDecelerating());
    sim->advance(3);
    EXPECT_GT(sv->contentOffset().y, atRelease + 3 * glide);
    EXPECT_LE(sv->contentOffset().y, 1600);
    EXPECT_EQ(d->endedDecelerating, 2);
    // Dragging past the top springs back.
    sv->setContentOffset({ 0, 0 });
    sim->drag({ 200, 100 }, { 200, 300 }, 0.5, 10);
    sim->advance(1);
    EXPECT_EQ(sv->contentOffset().y, 0);
    // The wheel scrolls 40 points a step.
    sim->wheel({ 200, 200 }, 0, -2);
    EXPECT_EQ(sv->contentOffset().y, 80);

    auto pager = View::make<ScrollView>(Rect::make(0, 450, 390, 300));
    pager->setContentSize({ 390 * 3, 300 });
    pager->setPagingEnabled(true);
    rootView().addSubview(pager);
    // Dragging 200 points to the left would leave the offset at 200, between two pages. Paging
    // carries it on to 390, one page width.
    sim->drag({ 300, 600 }, { 100, 600 }, 0.5, 10);
    sim->advance(1);
    EXPECT_EQ(pager->contentOffset().x, 390);
}

namespace {
// One object serves as data source and delegate. Each cell is tagged with its item number when it
// is handed out, and picked stays empty until an item is selected, so a missed tap differs from a
// tap on item 0.
class Numbers : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    int made = 0;
    std::optional<IndexPath> picked;
    int numberOfItems(CollectionView&, int) override { return 100; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override {
        auto cell = cv.dequeueReusableCell("n", ip);
        cell->setTag(ip.item);
        return cell;
    }
    void didSelectItem(CollectionView&, const IndexPath& ip) override { picked = ip; }
};
}  // namespace

// Four cells of 90 with three gaps of 10 fill the 390 points exactly. Item 5 is in the second
// column of the second row, at x = 100 and y = 10 + 100. Rows start at 10, 110, 210 and 310, so
// four rows of four cells are in view.
TEST_F(HeadlessTest, CollectionShowsOnlyVisibleCellsAndReusesThem) {
    auto cv = View::make<CollectionView>(Rect::make(0, 0, 390, 400));
    cv->layout().itemSize = { 90, 90 };
    cv->layout().minimumInteritemSpacing = 10;
    cv->layout().minimumLineSpacing = 10;
    cv->layout().sectionInset = { 10, 0, 10, 0 };
    auto data = std::make_shared<Numbers>();
    cv->setDataSource(data);
    cv->setCollectionDelegate(data);
    rootView().addSubview(cv);
    cv->reloadData();
    // Four items fit across 390 points; 25 rows of 100 points plus the insets.
    EXPECT_EQ(cv->contentSize().height, 25 * 100 - 10 + 20);
    EXPECT_EQ(cv->frameForItem(IndexPath::make(5)), Rect::make(100, 110, 90, 90));
    auto visible = cv->visibleCells();
    EXPECT_EQ(visible.size(), 16u);
    // Raw addresses are enough to recognise a reused cell, because visible still owns the first
    // cells; none of them can be freed and its address given to a new cell.
    std::set<CollectionViewCell*> first;
    for (auto& c : visible)
        first.insert(c.get());
    cv->setContentOffset({ 0, 1000 });
    cv->layoutIfNeeded();
    int reused = 0;
    for (auto& c : cv->visibleCells())
        reused += first.count(c.get());
    EXPECT_GT(reused, 0);
    // With the offset at 1000 the tap is at y = 1155 in the content, in row 11, which starts at
    // 1110. x = 145 is in column 1, so the item is 4 * 11 + 1 = 45.
    sim->tap({ 145, 155 });
    ASSERT_TRUE(data->picked.has_value());
    EXPECT_EQ(data->picked->item, 4 * 11 + 1);
}

TEST_F(HeadlessTest, TextFieldTakesTextCaretAndSelection) {
    auto field = View::make<TextField>(Rect::make(20, 100, 300, 40));
    field->setTestId("field");
    rootView().addSubview(field);
    int changes = 0;
    field->addTarget(ControlEventEditingChanged, [&](Control&) { changes++; });
    EXPECT_TRUE(sim->tapId("field"));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(Application::shared().isTextInputActive());
    sim->typeText("Hällo");
    EXPECT_EQ(field->text(), "Hällo");
    sim->key(Key::Left);
    sim->key(Key::Left, ModifierShift);
    EXPECT_EQ(field->selectedText(), "l");
    sim->typeText("x");
    EXPECT_EQ(field->text(), "Hälxo");
    // The caret stands after the x; two steps left put it behind the ä. Backspace then removes the
    // whole character, although it takes two bytes.
    sim->key(Key::Left);
    sim->key(Key::Left);
    sim->key(Key::Backspace);
    EXPECT_EQ(field->text(), "Hlxo");
    sim->key(Key::A, ModifierControl);
    sim->key(Key::C, ModifierControl);
    // End drops the selection made by Ctrl+A. Otherwise the paste would replace the text and not
    // add to it.
    sim->key(Key::End);
    sim->key(Key::V, ModifierControl);
    EXPECT_EQ(field->text(), "HlxoHlxo");
    EXPECT_GE(changes, 4);
    // Marked text from an input method shows, then gives way to the committed text.
    window->editing("ni", 2);
    EXPECT_EQ(field->markedText(), "ni");
    sim->typeText("\u4f60");
    EXPECT_EQ(field->markedText(), "");
    EXPECT_EQ(field->text(), "HlxoHlxo\u4f60");
    bool returned = false;
    // Return in a single-line field asks this callback and adds no line break to the text.
    field->shouldReturn = [&](TextInputView&) { returned = true; return true; };
    sim->key(Key::Return);
    EXPECT_TRUE(returned);
    EXPECT_EQ(field->text().find('\n'), std::string::npos);
    field->resignFirstResponder();
    EXPECT_FALSE(Application::shared().isTextInputActive());
}

// The line break counts towards the limit: "ab" and the break use three of the six, so only "cde"
// of the next input fits.
TEST_F(HeadlessTest, TextViewTakesLinesAndLimits) {
    auto tv = View::make<TextView>(Rect::make(20, 100, 300, 200));
    rootView().addSubview(tv);
    tv->setMaximumLength(6);
    tv->becomeFirstResponder();
    sim->typeText("ab");
    sim->key(Key::Return);
    sim->typeText("cdefgh");
    EXPECT_EQ(tv->text(), "ab\ncde");
    // Bytes that are not UTF-8 never get in.
    tv->setText(std::string("ok\xff\xfe"));
    EXPECT_EQ(tv->text(), "ok");
}

TEST_F(HeadlessTest, TextViewKeepsTheCaretLineInView) {
    auto tv = View::make<TextView>(Rect::make(20, 100, 300, 80));
    rootView().addSubview(tv);
    tv->becomeFirstResponder();
    EXPECT_GE(tv->caretRect().minY(), 0);
    // Ten lines are far taller than the view's 80 points, so the caret stays inside only if the
    // view scrolls along with the typing. The caret rectangle is therefore checked against the
    // visible height and not the content.
    for (int i = 0; i < 10; ++i) {
        sim->typeText("line");
        sim->key(Key::Return);
    }
    Rect caret = tv->caretRect();
    EXPECT_GE(caret.minY(), 0);
    EXPECT_LE(caret.maxY(), 80);
    sim->key(Key::Home);
    EXPECT_NEAR(tv->caretRect().minY(), 4, 1e-9);
}

TEST_F(HeadlessTest, TextViewCaretFollowsTheAlignment) {
    auto tv = View::make<TextView>(Rect::make(20, 100, 300, 200));
    rootView().addSubview(tv);
    tv->setFont(systemFont(20));
    tv->becomeFirstResponder();
    struct Row {
        TextAlignment alignment;
        double emptyLineX;  // where the caret of an empty line stands
    };
    // The text area leaves 4 points free on each side of the 300, so an empty line has its caret
    // at 4, 150 or 296.
    const Row rows[] = { { TextAlignment::Left, 4 }, { TextAlignment::Center, 150 }, { TextAlignment::Right, 296 } };
    for (const auto& r : rows) {
        tv->setTextAlignment(r.alignment);
        tv->setText("");
        EXPECT_NEAR(tv->caretRect().minX(), r.emptyLineX, 2) << int(r.alignment);
        // Setting the text leaves the caret at its end, here on the empty second line, so the same
        // positions apply as for an empty text.
        tv->setText("Hello\n");
        EXPECT_NEAR(tv->caretRect().minX(), r.emptyLineX, 2) << int(r.alignment);
        // At the end of a line, right after its last glyph.
        tv->setSelection(5, 5);
        const double width = draw::TextLayout::oneLine(draw::AttributedString("Hello", { systemFont(20) })).logicalRect().size.width;
        // Works out where "Hello" begins from its measured width: at the left edge, half a width
        // before the middle, or a full width before the right edge.
        const double lineStart = r.alignment == TextAlignment::Left ? 4 : r.alignment == TextAlignment::Center ? 150 - width / 2 : 296 - width;
        EXPECT_NEAR(tv->caretRect().minX(), lineStart + width, 2) << int(r.alignment);
        EXPECT_NEAR(tv->caretRect().minY(), 4, 1e-9);
    }
    // A top content inset moves the text and its caret down.
    tv->setContentInset({ 10, 0, 0, 0 });
    EXPECT_NEAR(tv->caretRect().minY(), 14, 1e-9);
}

namespace {
class Rows : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    int numberOfItems(CollectionView&, int) override { return 30; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override { return cv.dequeueReusableCell("row", ip); }
    // Only row 0 gives a height of its own; an empty optional leaves the other rows at the table's
    // row height. The width of 0 has no effect, as the row still spans the table.
    std::optional<Size> sizeForItem(CollectionView&, const IndexPath& ip) override {
        return ip.row() == 0 ? std::optional<Size>(Size { 0, 100 }) : std::nullopt;
    }
};
}  // namespace

TEST_F(HeadlessTest, TableRowsSpanTheWidthWithTheirHeights) {
    auto table = View::make<TableView>(Rect::make(0, 0, 390, 600));
    table->setRowHeight(50);
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setCollectionDelegate(rows);
    rootView().addSubview(table);
    table->reloadData();
    EXPECT_EQ(table->frameForItem(IndexPath::make(0)), Rect::make(0, 0, 390, 100));
    EXPECT_EQ(table->frameForItem(IndexPath::make(1)), Rect::make(0, 100, 390, 50));
    EXPECT_EQ(table->contentSize().height, 100 + 29 * 50);
    // Row 0 takes 100 of the 600 points and ten rows of 50 fill the rest, which makes 11.
    EXPECT_EQ(table->visibleCells().size(), 11u);
}
