/*
 * Builds a timeline icon in one of two forms, a boxed caption under a pointer or a music note, and
 * recolours it when the selection changes. Both factories store the clip and then call build,
 * which creates the subviews that the setters rely on. The label exists in both forms, so text,
 * border and colour can be set without asking which form it is.
 */
#include "editor/MNTScrubberClipIconView.hpp"

#include "editor/MNTAppStyle.hpp"
#include "model/MNTClip.hpp"

namespace {
const char* captionKey(const MNTClip& clip) {
    switch (clip.type()) {
    case MNTClipTypeSound: return "SOUND";
    case MNTClipTypeVideoEffect: return "VFX";
    case MNTClipTypeText: return "TEXT";
    case MNTClipTypeMusic: return "MUSIC";
    case MNTClipTypeImage: return "IMAGE";
    case MNTClipTypeVoice: return "VOICE";
    default: return "";
    }
}
}  // namespace

// Kinds without a key give an empty caption and skip the localization lookup.
std::string MNTScrubberClipIconView::textForClip(const MNTClip& clip) {
    std::string key = captionKey(clip);
    return key.empty() ? key : MNTConstants::getLocalizedString(key);
}

// A null clip or one of another kind falls back to the boxed form. initWithFrameClip, by contrast,
// gives the boxed form even to a music clip.
std::shared_ptr<MNTScrubberClipIconView> MNTScrubberClipIconView::initWithFrameMusicClip(const ui::Rect& frame,
                                                                                        const std::shared_ptr<MNTClip>& clip) {
    auto icon = ui::View::make<MNTScrubberClipIconView>(frame);
    icon->m_clip = clip;
    icon->build(clip && clip->type() == MNTClipTypeMusic);
    return icon;
}

std::shared_ptr<MNTScrubberClipIconView> MNTScrubberClipIconView::initWithFrameClip(const ui::Rect& frame, const std::shared_ptr<MNTClip>& clip) {
    auto icon = ui::View::make<MNTScrubberClipIconView>(frame);
    icon->m_clip = clip;
    icon->build(false);
    return icon;
}

void MNTScrubberClipIconView::build(bool music) {
    m_music = music;
    setUserInteractionEnabled(true);
    setClipsToBounds(false);
    // 10 wide from x 20, the pointer is centred on 25, the middle of the 50 wide box, and its
    // height of 6.3 is where the box begins. The music form keeps this view but gives it no
    // picture.
    m_pointer = ui::View::make<ui::ImageView>(ui::Rect::make(20, 0, 10, 6.3));
    if (!music)
        m_pointer->setImage(mntstyle::tintedIcon("Triangle", mntstyle::appColor(1)));
    addSubview(m_pointer);
    if (music) {
        m_noteImage = ui::View::make<ui::ImageView>(ui::Rect::make(0, 6.3, 25, 25));
        m_noteImage->setImage(ui::imageNamed("Music Note"));
        addSubview(m_noteImage);
    }
    m_label = ui::View::make<ui::Label>(music ? ui::Rect::make(0, 6.3, 50, 25) : ui::Rect::make(0, 6.3, 50, 50));
    m_label->setFont(mntstyle::appFont(music ? 10 : 14));
    m_label->setTextColor(mntstyle::appColor(1));
    m_label->setBorderColor(mntstyle::appColor(1));
    m_label->setBorderWidth(1);
    m_label->setCornerRadius(3);
    m_label->setTextAlignment(ui::TextAlignment::Center);
    m_label->setClipsToBounds(true);
    m_label->setUserInteractionEnabled(false);
    m_label->setHidden(music);
    // Must follow the creation of m_label, which setColor uses directly. Colour 3 with border 1
    // matches the unselected look.
    setColor(mntstyle::appColor(3));
    addSubview(m_label);
    if (m_clip)
        setText(textForClip(*m_clip));
}

void MNTScrubberClipIconView::setColor(const ui::Color& color) {
    // Keeps the colour as given, so color() does not return the alpha applied to the label.
    m_color = color;
    m_label->setBackgroundColor(ui::withAlpha(color, 0.85));
}

void MNTScrubberClipIconView::setSelectedLook(bool selected) {
    setColor(mntstyle::appColor(selected ? 2 : 3));
    setBorderWidth(selected ? 2 : 1);
    // Null in the boxed form, which has no note to swap.
    if (m_noteImage)
        m_noteImage->setImage(ui::imageNamed(selected ? "Music Note Selected" : "Music Note"));
}
