#pragma once
// What the sound-effect and music browsers share on top of the pack browser: the selected pack's
// sounds as rows with the add icon, and a tap on a row previews its file (a second tap on the
// same row pauses or resumes) with the row's progress bar following the player. Main thread only.
#include <memory>
#include <string>

#include "media/MNTPackBrowserViewController.hpp"

class MNTAudioPackBrowserViewController : public MNTPackBrowserViewController {
public:
    const MNTSoundList& sounds() const { return m_sounds; }
    std::shared_ptr<av::AudioPlayer> audioPlayer() const { return m_audioPlayer; }

    void updateCellPlayingPercent();
    void audioPlayerDidFinishPlaying(bool successfully);

protected:
    using MNTPackBrowserViewController::MNTPackBrowserViewController;

    int itemCount() const override { return static_cast<int>(m_sounds.size()); }
    void clearItems() override { m_sounds.clear(); }
    void configureCell(MNTListingTableViewCell& cell, int row) override;
    void stopPreview() override;
    void displayLinkCallback() override { updateCellPlayingPercent(); }

    void setSounds(MNTSoundList sounds) { m_sounds = std::move(sounds); }
    // The tapped row: the same row again pauses or resumes its preview; another row starts the
    // file at the path (nothing plays when it cannot be opened). The row shows as selected.
    void previewRow(const ui::IndexPath& ip, const std::string& path);

private:
    double playingPercent() const;

    MNTSoundList m_sounds;
    std::shared_ptr<av::AudioPlayer> m_audioPlayer;
};
