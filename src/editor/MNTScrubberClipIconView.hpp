#pragma once
// The icon of an overlaid clip on the timeline: a small pointer over a boxed caption ("TEXT",
// "SOUND", ...), or for a music clip a note in its music row.
#include <memory>
#include <string>

#include "editor/MNTBaseView.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

class MNTClip;

class MNTScrubberClipIconView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;

    // The music form for a music clip, the boxed form otherwise.
    static std::shared_ptr<MNTScrubberClipIconView> initWithFrameMusicClip(const ui::Rect& frame, const std::shared_ptr<MNTClip>& clip);
    static std::shared_ptr<MNTScrubberClipIconView> initWithFrameClip(const ui::Rect& frame, const std::shared_ptr<MNTClip>& clip);
    // The caption of a clip kind: the localized "SOUND", "VFX", "TEXT", "MUSIC", "IMAGE" or "VOICE".
    static std::string textForClip(const MNTClip& clip);

    std::shared_ptr<MNTClip> clip() const { return m_clip; }
    bool isMusicIcon() const { return m_music; }
    std::string text() const { return m_label->text(); }
    void setText(const std::string& text) { m_label->setText(text); }
    double borderWidth() const { return m_label->borderWidth(); }
    void setBorderWidth(double w) { m_label->setBorderWidth(w); }
    // The caption's background, at alpha 0.85.
    void setColor(const ui::Color& color);
    ui::Color color() const { return m_color; }
    // Selected or not: app colour 2 and border 2, or app colour 3 and border 1; a music icon
    // also swaps its note picture.
    void setSelectedLook(bool selected);
    ui::Label* label() const { return m_label.get(); }
    ui::ImageView* noteImage() const { return m_noteImage.get(); }
    ui::ImageView* pointerImage() const { return m_pointer.get(); }

private:
    void build(bool music);
    std::shared_ptr<MNTClip> m_clip;
    bool m_music { false };
    ui::Color m_color;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::ImageView> m_pointer;
    std::shared_ptr<ui::ImageView> m_noteImage;
};
