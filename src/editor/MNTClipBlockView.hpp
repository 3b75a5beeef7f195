#pragma once
// One block of the timeline's video row: a main-track clip (with its thumbnails as subviews) or a
// transition (with its icon centred).
#include <memory>

#include "editor/MNTBaseView.hpp"
#include "ui/ImageView.hpp"

class MNTAssetClip;

class MNTClipBlockView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;

    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    std::shared_ptr<MNTAssetClip> assetClip() const { return m_assetClip; }
    void setAssetClip(std::shared_ptr<MNTAssetClip> clip) { m_assetClip = std::move(clip); }
    ui::Image image() const { return m_image; }
    void setImage(const ui::Image& image);
    ui::ImageView* imageView() const { return m_imageView.get(); }
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
    bool m_selected { false };
    std::shared_ptr<MNTAssetClip> m_assetClip;
    ui::Image m_image;
};
