/*
 * Builds one cell of a media grid from stacked views and keeps them fitted to its size. setup()
 * creates the views and adds them back to front, so the order of the addSubview calls decides what
 * covers what. layoutSubviews() then places each one from the content view's current bounds.
 * Selection shows as a border on the cell itself plus an overlay whose opacity depends on the
 * colour-grid flag.
 */
#include "media/MNTAssetGridPickerViewCell.hpp"

#include <cairo.h>

#include "editor/MNTAppStyle.hpp"

namespace {
constexpr double kGradientHeight = 30;
constexpr double kMarkerInset = 5;
constexpr double kVideoIconWidth = 12;
constexpr double kMarkerHeight = 20;
constexpr double kCloudSide = 15;
}  // namespace

void MNTGradientView::draw(ui::Canvas& canvas, const ui::Rect& rect) {
    const ui::Rect b = bounds();
    canvas.paint([b](cairo_t* cr) {
        cairo_pattern_t* pattern = cairo_pattern_create_linear(0, b.origin.y, 0, b.origin.y + b.size.height);
        cairo_pattern_add_color_stop_rgba(pattern, 0, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(pattern, 1, 0, 0, 0, 1);
        cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        // The context took its own reference in cairo_set_source, so this releases just the one
        // held here; leaving it out would leak a pattern on each draw.
        cairo_pattern_destroy(pattern);
    });
}

void MNTAssetGridPickerViewCell::setup() {
    ui::CollectionViewCell::setup();
    setBorderColor(mntstyle::appColor(2));
    setBorderWidth(0);
    const ui::Rect b = bounds();

    m_imageView = ui::View::make<ui::ImageView>(b);
    m_imageView->setBackgroundColor(ui::Color::clear());
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_imageView->setClipsToBounds(true);
    contentView()->addSubview(m_imageView);

    m_gradientView = ui::View::make<MNTGradientView>();
    m_gradientView->setAlpha(0.5);
    m_gradientView->setUserInteractionEnabled(false);
    // A child of the image view, not of the content view: the strip is clipped with the picture
    // and stays below the overlay and the markers.
    m_imageView->addSubview(m_gradientView);

    m_selectionView = ui::View::make();
    m_selectionView->setBackgroundColor(ui::withAlpha(mntstyle::appColor(2), 0.4));
    m_selectionView->setHidden(true);
    m_selectionView->setUserInteractionEnabled(false);
    contentView()->addSubview(m_selectionView);

    m_smallVideoIconImageView = ui::View::make<ui::ImageView>();
    m_smallVideoIconImageView->setImage(mntstyle::tintedIcon("SmallVideoIcon", ui::Color::white()));
    m_smallVideoIconImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView()->addSubview(m_smallVideoIconImageView);

    m_durationLabel = ui::View::make<ui::Label>();
    m_durationLabel->setTextColor(mntstyle::appColor(1));
    m_durationLabel->setFont(mntstyle::appFont(12));
    m_durationLabel->setTextAlignment(ui::TextAlignment::Right);
    m_durationLabel->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(m_durationLabel);

    m_iCloudImageView = ui::View::make<ui::ImageView>();
    m_iCloudImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_iCloudImageView->setHidden(true);
    contentView()->addSubview(m_iCloudImageView);
}

void MNTAssetGridPickerViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect b = contentView()->bounds();
    m_imageView->setFrame(b);
    // Our grid makes its cells before it sizes them, so the strip follows the cell's size.
    m_gradientView->setFrame(ui::Rect::make(0, b.height() - kGradientHeight, b.width(), kGradientHeight));
    m_selectionView->setFrame(b);
    m_smallVideoIconImageView->setFrame(ui::Rect::make(kMarkerInset, b.height() - kMarkerHeight, kVideoIconWidth, kMarkerHeight));
    // The text is right-aligned, so ending the label 5 points early gives the right margin: a cell
    // 100 wide gets a label 95 wide. The max keeps a cell not yet sized from getting a negative
    // width.
    m_durationLabel->setFrame(ui::Rect::make(0, b.height() - kMarkerHeight, std::max(0.0, b.width() - kMarkerInset), kMarkerHeight));
    m_iCloudImageView->setFrame(ui::Rect::make(b.width() - kCloudSide, 0, kCloudSide, kCloudSide));
}

void MNTAssetGridPickerViewCell::setShowsDarkGradient(bool shows) {
    m_showsDarkGradient = shows;
    m_gradientView->setHidden(!shows);
}

void MNTAssetGridPickerViewCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    m_selectionView->setHidden(!selected);
    setBorderWidth(selected ? 3 : 0);
    // The flag is read here and nowhere else in the cell, so a change through setColorsSelection
    // shows at the next setSelected call.
    m_selectionView->setAlpha(m_colorsSelection ? 1 : 0);
}
