#pragma once
// The volume panel of a sound-effect or voice clip: a volume slider with its value riding over
// the thumb, a preview of the clip's whole media file at that volume, REMOVE and DONE. Each clip
// gets its own player; the old one stops before the new clip's player is made.
#include <memory>

#include "av/AudioPlayer.hpp"
#include "ui/Control.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "panels/MNTPreviewAudioPlayer.hpp"

class MNTAssetClip;
class MNTAssetClipVolumeSettingsView;
namespace ui {
class Label;
}

class MNTAssetClipVolumeSettingsViewDelegate {
public:
    virtual ~MNTAssetClipVolumeSettingsViewDelegate() = default;
    virtual void assetClipVolumeSettingsViewAppliedWithClip(MNTAssetClipVolumeSettingsView& panel, const std::shared_ptr<MNTAssetClip>& clip) = 0;
    virtual void assetClipVolumeSettingsViewRemovedClip(MNTAssetClipVolumeSettingsView& panel, const std::shared_ptr<MNTAssetClip>& clip) = 0;
};

class MNTAssetClipVolumeSettingsView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTAssetClipVolumeSettingsView> init();
    // The player maker for every panel (none: the media layer's audio player on the shared output).
    static void setPlayerMaker(MNTPreviewAudioPlayerMaker maker);
    static MNTPreviewAudioPlayerMaker playerMaker();
    // Players of the media layer with the options (output and clock).
    static MNTPreviewAudioPlayerMaker mediaLayerPlayerMaker(av::AudioPlayer::Options options);

    std::shared_ptr<MNTAssetClipVolumeSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTAssetClipVolumeSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTAssetClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTAssetClip>& clip);
    std::shared_ptr<MNTPreviewAudioPlayer> player() const { return m_player; }

    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Slider* volumeSlider() const { return m_volumeSlider.get(); }
    ui::Label* volumeSliderValueLabel() const { return m_valueLabel.get(); }
    MNTButton* playPauseButton() const { return m_playPauseButton.get(); }

    void playPauseButtonTapped();
    void volumeSliderValueChanged();
    void removeButtonTapped();
    void closeButtonTapped();
    void audioPlayerDidFinishPlaying(bool successfully);
    void pausePlaying();
    void layoutSubviews() override;

    // The file the clip's media lives in.
    static std::string mediaPath(const MNTAssetClip& clip);

protected:
    void setup() override;

private:
    std::weak_ptr<MNTAssetClipVolumeSettingsViewDelegate> m_delegate;
    std::shared_ptr<MNTAssetClip> m_clip;
    std::shared_ptr<MNTPreviewAudioPlayer> m_player;
    std::shared_ptr<MNTButton> m_playPauseButton, m_closeButton, m_removeButton;
    std::shared_ptr<ui::Label> m_titleLabel, m_valueLabel;
    std::shared_ptr<ui::Slider> m_volumeSlider;
    std::shared_ptr<ui::View> m_toolsMenuView;
};
