#pragma once
// The square cell of the media pickers' grids: a thumbnail filling it, a dark gradient along
// the bottom, a small video marker, a duration text and a cloud marker. A selected cell gets a
// 3-point accent border; in the colour grid (colorsSelection) also a tinted overlay. The
// pickers set the markers' visibility; the cell never resets them. Main thread only.
#include <atomic>
#include <memory>

#include "ui/CollectionView.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

// The gradient from clear at the top to black at the bottom.
class MNTGradientView : public ui::View {
public:
    using ui::View::View;
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
};

class MNTAssetGridPickerViewCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;
    ui::ImageView* imageView() const { return m_imageView.get(); }
    ui::ImageView* smallVideoIconImageView() const { return m_smallVideoIconImageView.get(); }
    ui::Label* durationLabel() const { return m_durationLabel.get(); }
    ui::ImageView* iCloudImageView() const { return m_iCloudImageView.get(); }
    ui::View* selectionView() const { return m_selectionView.get(); }
    ui::View* gradientView() const { return m_gradientView.get(); }
    bool showsDarkGradient() const { return m_showsDarkGradient; }
    void setShowsDarkGradient(bool shows);
    bool colorsSelection() const { return m_colorsSelection.load(); }
    void setColorsSelection(bool v) { m_colorsSelection = v; }

    void setSelected(bool selected) override;
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::ImageView> m_smallVideoIconImageView;
    std::shared_ptr<ui::Label> m_durationLabel;
    std::shared_ptr<ui::ImageView> m_iCloudImageView;
    std::shared_ptr<ui::View> m_selectionView;
    std::shared_ptr<MNTGradientView> m_gradientView;
    bool m_showsDarkGradient { true };
    std::atomic<bool> m_colorsSelection { false };
};
