/*
 * Shows the app's palette in a collection view and passes the user's choice on to a delegate.
 * setup() copies the colour list, builds title, CLOSE and grid, and makes the panel itself the
 * grid's data source and delegate. The grid then asks numberOfItems() and cellForItem() what to
 * draw and calls didSelectItem() on a tap, all indexing the same copied list. Neither a choice nor
 * CLOSE hides the panel: that is left to the delegate.
 */
#include "panels/MNTGridColorPickerView.hpp"

#include "model/MNTContentManager.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

namespace {
// Shared by the title, CLOSE and the grid's top edge, so changing it moves all three together.
constexpr double kTitleHeight = 50;
}  // namespace

std::shared_ptr<MNTGridColorPickerView> MNTGridColorPickerView::init() { return ui::View::make<MNTGridColorPickerView>(); }

void MNTGridColorPickerView::setup() {
    MNTMenuToolView::setup();
    // Filled before the grid gets its data source, so the first count it asks for already matches
    // the list.
    m_colorsArray = MNTContentManager::getColors();

    m_titleLabel = ui::View::make<ui::Label>();
    m_titleLabel->setText(upperCased(localized("Choose a background color")));
    m_titleLabel->setFont(appFont(14));
    m_titleLabel->setTextColor(appColor(0));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    addSubview(m_titleLabel);

    auto close = ui::View::make<MNTButton>();
    close->setTitle(localized("CLOSE"));
    close->titleLabel()->setFont(appFont(14));
    close->setTitleColor(appColor(1));
    close->setContentHorizontalAlignment(MNTButton::ContentAlignment::Right);
    close->setContentEdgeInsets({ 0, 0, 0, 10 });
    close->setTestId("grid.close");
    // The handler is stored in a button that the panel owns; a strong pointer here would keep the
    // panel alive through its own child.
    std::weak_ptr<ui::View> weak = weak_from_this();
    close->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            static_cast<MNTGridColorPickerView*>(self.get())->closeButtonTapped();
    });
    m_closeButton = close;
    addSubview(m_closeButton);

    m_colorsCollectionView = ui::View::make<ui::CollectionView>();
    m_colorsCollectionView->setBackgroundColor(ui::Color::clear());
    m_colorsCollectionView->setShowsVerticalScrollIndicator(false);
    ui::FlowLayout layout;
    layout.scrollDirection = ui::ScrollDirection::Vertical;
    layout.itemSize = { 50, 50 };
    layout.minimumInteritemSpacing = 5;
    layout.minimumLineSpacing = 5;
    // With the 50-point cells and 5-point gaps, a width of 390 holds exactly seven columns: 5 + 7
    // * 50 + 6 * 5 + 5 = 390.
    layout.sectionInset = { 0, 5, 0, 5 };
    m_colorsCollectionView->setLayout(layout);
    // Must come before the first dequeue, and under the same identifier that cellForItem() asks
    // for.
    m_colorsCollectionView->registerClass<ui::CollectionViewCell>(kCellReuseIdentifier);
    m_colorsCollectionView->setTestId("grid.colors");
    auto self = std::static_pointer_cast<MNTGridColorPickerView>(shared());
    m_colorsCollectionView->setDataSource(self);
    m_colorsCollectionView->setCollectionDelegate(self);
    addSubview(m_colorsCollectionView);
    setNeedsLayout();
}

void MNTGridColorPickerView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    m_didSetupConstraints = true;
    const ui::Size size = bounds().size;
    // The title spans the whole width to stay centred on the panel; CLOSE covers its last 100
    // points and was added later, so it lies in front.
    m_titleLabel->setFrame(ui::Rect::make(0, 0, size.width, kTitleHeight));
    m_closeButton->setFrame(ui::Rect::make(size.width - 100, 0, 100, kTitleHeight));
    // A panel lower than the title bar gives the grid height 0 instead of a negative one.
    m_colorsCollectionView->setFrame(ui::Rect::make(0, kTitleHeight, size.width, std::max(0.0, size.height - kTitleHeight)));
}

int MNTGridColorPickerView::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(m_colorsArray.size()); }

std::shared_ptr<ui::CollectionViewCell> MNTGridColorPickerView::cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    auto cell = cv.dequeueReusableCell(kCellReuseIdentifier, ip);
    // Cells are reused, so the colour is set on each request; an index outside the list leaves the
    // cell's background as it was.
    if (cell && ip.item >= 0 && ip.item < static_cast<int>(m_colorsArray.size()))
        cell->setBackgroundColor(m_colorsArray[static_cast<size_t>(ip.item)]);
    return cell;
}

void MNTGridColorPickerView::didSelectItem(ui::CollectionView&, const ui::IndexPath& ip) {
    if (ip.item < 0 || ip.item >= static_cast<int>(m_colorsArray.size()))
        return;
    // Stored before the report, so a delegate that reads selectedColor() during the call sees the
    // new choice. Tapping the same cell again reports it again.
    m_selectedColor = m_colorsArray[static_cast<size_t>(ip.item)];
    if (auto d = delegate())
        d->gridColorPickerViewSelectedColor(*this, *m_selectedColor);
}

void MNTGridColorPickerView::closeButtonTapped() {
    if (auto d = delegate())
        d->closedGridColorPickerView(*this);
}
