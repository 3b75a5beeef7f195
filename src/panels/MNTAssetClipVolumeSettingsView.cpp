/*
 * Shows the volume panel for one clip and previews its media through a replaceable player. setClip
 * is the entry point: it drops the former player, fills the slider and title from the clip, and
 * asks the shared maker for a new player. After that, slider moves go straight to the clip, the
 * player and the value label, while the play button toggles the player. DONE and REMOVE both pause
 * the preview first and then hand the clip to the delegate, which is where any further change to
 * the project is decided.
 */
#include "panels/MNTAssetClipVolumeSettingsView.hpp"

#include <algorithm>

#include "av/Asset.hpp"
#include "model/MNTAssetClip.hpp"
#include "model/MNTConstants.hpp"
#include "model/UIImageExtras.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

namespace {
// One maker shared by all panels, created on first use. It is returned by reference so that
// setPlayerMaker can assign to it; it stays empty until then, and setClip tests for that.
MNTPreviewAudioPlayerMaker& maker() {
    static MNTPreviewAudioPlayerMaker m;
    return m;
}

// Adapts the media layer's player to the panel's interface, so the panel code never depends on
// which player it drives. The finish callback is not forwarded here but wired in
// mediaLayerPlayerMaker.
class MediaLayerPlayer : public MNTPreviewAudioPlayer {
public:
    explicit MediaLayerPlayer(std::shared_ptr<av::AudioPlayer> player) : m_player(std::move(player)) {}
    bool play() override { return m_player->play(); }
    void pause() override { m_player->pause(); }
    bool isPlaying() const override { return m_player->isPlaying(); }
    double volume() const override { return m_player->volume(); }
    void setVolume(double volume) override { m_player->setVolume(static_cast<float>(volume)); }
    double currentTime() const override { return m_player->currentTime(); }

private:
    std::shared_ptr<av::AudioPlayer> m_player;
};

}  // namespace

// The options are captured by value, so the returned maker can be kept and called long after this
// call has returned. A file that can't be opened gives a null player, which setClip accepts as a
// clip without preview.
MNTPreviewAudioPlayerMaker MNTAssetClipVolumeSettingsView::mediaLayerPlayerMaker(av::AudioPlayer::Options options) {
    return [options](const std::string& path) -> std::shared_ptr<MNTPreviewAudioPlayer> {
        auto made = av::AudioPlayer::make(path, options);
        if (!made.ok())
            return nullptr;
        auto player = std::make_shared<MediaLayerPlayer>(made.value());
        // The adapter owns the media player, and the media player stores this callback. A strong
        // pointer here would close a cycle and neither would ever be freed. onFinish is looked up
        // when playback ends, so setClip may assign or clear it after the player is made.
        std::weak_ptr<MediaLayerPlayer> weak = player;
        made.value()->didFinishPlaying = [weak](av::AudioPlayer&, bool successfully) {
            if (auto p = weak.lock(); p && p->onFinish)
                p->onFinish(successfully);
        };
        return player;
    };
}

// Takes effect at each panel's next setClip; players that already exist are kept. Passing an empty
// maker brings back the media layer default.
void MNTAssetClipVolumeSettingsView::setPlayerMaker(MNTPreviewAudioPlayerMaker m) { maker() = std::move(m); }

MNTPreviewAudioPlayerMaker MNTAssetClipVolumeSettingsView::playerMaker() { return maker(); }

std::shared_ptr<MNTAssetClipVolumeSettingsView> MNTAssetClipVolumeSettingsView::init() {
    return ui::View::make<MNTAssetClipVolumeSettingsView>();
}

// An asset that is itself a URL asset knows its path, so that wins. Otherwise the path is worked
// out from the project and the clip, and if that yields nothing the clip's own URL string is used
// as it is.
std::string MNTAssetClipVolumeSettingsView::mediaPath(const MNTAssetClip& clip) {
    if (auto url = std::dynamic_pointer_cast<av::URLAsset>(clip.asset()))
        return url->path();
    return MNTConstants::getAssetPathWithProjectID(clip.projectID(), clip).value_or(clip.assetURLString());
}

// weak_from_this gives a live pointer only once a shared_ptr owns the view, so this must run after
// construction and not from a constructor. The handlers hold the view weakly because the view owns
// the controls that store them.
void MNTAssetClipVolumeSettingsView::setup() {
    MNTMenuToolView::setup();
    m_playPauseButton = ui::View::make<MNTButton>();
    // Without the icon the button simply has no picture; it is still added and still reacts to
    // taps. The selected state reuses the same shape in another colour.
    if (auto play = ui::imageNamed("SmallPlayIcon")) {
        m_playPauseButton->setImage(play);
        m_playPauseButton->setImage(UIImageExtras::nrv_maskWithColor(*play, appColor(2)), ui::ControlStateSelected);
    }
    m_playPauseButton->setTestId("sound.play");
    m_playPauseButton->addTarget(ui::ControlEventTouchUpInside, [weak = weak_from_this()](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTAssetClipVolumeSettingsView>(weak.lock()))
            self->playPauseButtonTapped();
    });
    m_titleLabel = label(localized("SOUND FX VOLUME"), 14, appColor(0), ui::TextAlignment::Center);
    m_titleLabel->setTestId("sound.title");
    addSubview(m_titleLabel);
    addSubview(m_playPauseButton);
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTAssetClipVolumeSettingsView::closeButtonTapped));
    m_closeButton->setTestId("sound.done");
    addSubview(m_closeButton);
    m_volumeSlider = ui::View::make<ui::Slider>();
    m_volumeSlider->setMinimumValue(0);
    m_volumeSlider->setMaximumValue(1);
    m_volumeSlider->setValue(1);
    // Continuous, so the new volume is heard while the thumb is still moving and not just on
    // release.
    m_volumeSlider->setContinuous(true);
    m_volumeSlider->setMinimumTrackTintColor(appColor(2));
    m_volumeSlider->setMaximumTrackTintColor(appColor(1));
    m_volumeSlider->setTestId("sound.slider");
    m_volumeSlider->addTarget(ui::ControlEventValueChanged, [weak = weak_from_this()](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTAssetClipVolumeSettingsView>(weak.lock()))
            self->volumeSliderValueChanged();
    });
    addSubview(m_volumeSlider);
    // Only the size is set here. layoutSubviews leaves this label alone, because
    // updateSliderValueLabel handles it together with the slider.
    m_valueLabel = label("", 30, appColor(1), ui::TextAlignment::Center);
    m_valueLabel->setBounds(ui::Rect::make(0, 0, 40, 35));
    m_valueLabel->setTestId("sound.value");
    addSubview(m_valueLabel);
    m_toolsMenuView = ui::View::make();
    m_toolsMenuView->setBackgroundColor(ui::rgba(0, 0, 0, 0.25));
    addSubview(m_toolsMenuView);
    m_removeButton = makeRemoveButton(weakAction(this, &MNTAssetClipVolumeSettingsView::removeButtonTapped));
    m_removeButton->setTestId("sound.remove");
    m_toolsMenuView->addSubview(m_removeButton);
    setNeedsLayout();
}

// Widths and heights that depend on the panel are held at zero or more, so a panel smaller than
// its margins gives empty frames, not negative ones. At 320 by 200 the slider spans x 20 to 300
// and the tools area is 70 high.
void MNTAssetClipVolumeSettingsView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width, h = bounds().size.height;
    m_playPauseButton->setFrame(ui::Rect::make(0, 0, 50, 50));
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_volumeSlider->setFrame(ui::Rect::make(20, 65, std::max(0.0, w - 40), 50));
    m_toolsMenuView->setFrame(ui::Rect::make(0, 130, w, std::max(0.0, h - 130)));
    // These coordinates are those of the tools area, the button's parent. That area starts at x 0,
    // so REMOVE lines up under DONE.
    m_removeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
}

// Passing null stops the old preview and leaves the panel without a player; slider and title keep
// their last contents.
void MNTAssetClipVolumeSettingsView::setClip(const std::shared_ptr<MNTAssetClip>& clip) {
    m_clip = clip;
    // The old preview stops before the new clip's player starts.
    if (m_player) {
        // The callback is cleared before pausing so that nothing the old player still reports can
        // reach the panel once the new clip is in place.
        m_player->onFinish = nullptr;
        m_player->pause();
        m_player.reset();
    }
    if (!clip)
        return;
    // The slider needs its final frame before the value label is placed against it at the end of
    // this method.
    layoutIfNeeded();
    m_volumeSlider->setValue(clip->volume());
    m_titleLabel->setText(localized("SOUND") + " - " + titleName(clip->name()));
    // The maker is chosen per call, so a maker set later is used from the next clip on. Playback
    // doesn't start here; that waits for the play button.
    auto make = maker() ? maker() : mediaLayerPlayerMaker({});
    {
        m_player = make(mediaPath(*clip));
        if (m_player) {
            m_player->setVolume(clip->volume());
            m_player->onFinish = [weak = weak_from_this()](bool successfully) {
                if (auto self = std::static_pointer_cast<MNTAssetClipVolumeSettingsView>(weak.lock()))
                    self->audioPlayerDidFinishPlaying(successfully);
            };
        }
    }
    updateSliderValueLabel(*m_valueLabel, *m_volumeSlider);
}

void MNTAssetClipVolumeSettingsView::playPauseButtonTapped() {
    // Read before the toggle, since play and pause change the answer and the button's state is
    // derived from the earlier one.
    const bool wasPlaying = m_player && m_player->isPlaying();
    if (m_player) {
        if (wasPlaying)
            m_player->pause();
        else
            m_player->play();
    }
    m_playPauseButton->setSelected(!wasPlaying);
}

// The clip is changed at once, so by the time DONE is tapped there is no pending value to apply.
void MNTAssetClipVolumeSettingsView::volumeSliderValueChanged() {
    const double value = m_volumeSlider->value();
    if (m_clip)
        m_clip->setVolume(value);
    if (m_player)
        m_player->setVolume(value);
    updateSliderValueLabel(*m_valueLabel, *m_volumeSlider);
}

void MNTAssetClipVolumeSettingsView::removeButtonTapped() {
    pausePlaying();
    if (auto d = delegate())
        d->assetClipVolumeSettingsViewRemovedClip(*this, m_clip);
}

void MNTAssetClipVolumeSettingsView::closeButtonTapped() {
    pausePlaying();
    if (auto d = delegate())
        d->assetClipVolumeSettingsViewAppliedWithClip(*this, m_clip);
}

// The success flag is ignored: a playback that ended with an error returns the button to its
// normal state just as a complete one does.
void MNTAssetClipVolumeSettingsView::audioPlayerDidFinishPlaying(bool) {
    if (m_player)
        m_player->pause();
    m_playPauseButton->setSelected(false);
}

// Pauses without releasing the player, which stays with the panel until the next setClip or the
// panel's end.
void MNTAssetClipVolumeSettingsView::pausePlaying() {
    if (m_player)
        m_player->pause();
}
