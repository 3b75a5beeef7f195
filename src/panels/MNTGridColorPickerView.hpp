/*
 * Declares a palette panel that serves as data source and delegate of its own collection view. The
 * colour list read in setup() backs both the cells and the selection, so an item's index means the
 * same in either. Choices and the wish to close go out through a weakly held delegate, which
 * decides what happens to the panel.
 */
#pragma once
// The built-in palette as a grid of 50 x 50 colour cells under a title and a CLOSE button. A
// chosen cell becomes `selectedColor` (none before the first choice) and is reported.
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Color.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"

class MNTGridColorPickerView;

class MNTGridColorPickerViewDelegate {
public:
    virtual ~MNTGridColorPickerViewDelegate() = default;
    // Called for each tap on a valid cell. The colour refers to the panel's own stored selection,
    // which the next choice overwrites, so copy it to keep it.
    virtual void gridColorPickerViewSelectedColor(MNTGridColorPickerView& panel, const foundation::Color& color) = 0;
    virtual void closedGridColorPickerView(MNTGridColorPickerView& panel) = 0;
};

class MNTGridColorPickerView : public MNTMenuToolView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    // Used both to register the cell class and to dequeue cells; the two must agree.
    static constexpr const char* kCellReuseIdentifier = "ColorsCollectionView";
    static std::shared_ptr<MNTGridColorPickerView> init();

    // Null when no delegate was set or when it has been destroyed; callers test the result before
    // use.
    std::shared_ptr<MNTGridColorPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTGridColorPickerViewDelegate>& d) { m_delegate = d; }
    const std::vector<foundation::Color>& colorsArray() const { return m_colorsArray; }
    const std::optional<foundation::Color>& selectedColor() const { return m_selectedColor; }
    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Button* closeButton() const { return m_closeButton.get(); }
    ui::CollectionView* colorsCollectionView() const { return m_colorsCollectionView.get(); }
    // False until the first layoutSubviews() call, then true for good.
    bool didSetupConstraints() const { return m_didSetupConstraints; }

    int numberOfItems(ui::CollectionView& cv, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void closeButtonTapped();
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    // Weak, so the panel does not keep its delegate alive.
    std::weak_ptr<MNTGridColorPickerViewDelegate> m_delegate;
    // Item index in the grid equals position in this list; it is filled once, in setup().
    std::vector<foundation::Color> m_colorsArray;
    std::optional<foundation::Color> m_selectedColor;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::CollectionView> m_colorsCollectionView;
    bool m_didSetupConstraints { false };
};
