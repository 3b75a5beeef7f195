/*
 * Plays the sound of a tapped row and keeps that row's progress bar in step with the player. A tap
 * goes through previewRow, which toggles the current player or replaces it, and switches the
 * display link to match. Each display link callback, and the end of playback, sends playingPercent
 * to the bar. configureCell reads the same value, so a reused cell for the selected row shows the
 * current progress.
 */
#include "media/MNTAudioPackBrowserViewController.hpp"

#include <cmath>

#include "model/MNTSound.hpp"

double MNTAudioPackBrowserViewController::playingPercent() const {
    return m_audioPlayer ? m_audioPlayer->currentTime() / m_audioPlayer->duration() : NAN;
}

void MNTAudioPackBrowserViewController::configureCell(MNTListingTableViewCell& cell, int row) {
    cell.setStatus(MNTListingTableViewCell::kStatusAdd);
    cell.titleLabel()->setText(MNTListingTitle(m_sounds[row]->name()));
    if (selectedIndexPath() && selectedIndexPath()->row() == row)
        cell.setPlayingPercent(playingPercent());
}

void MNTAudioPackBrowserViewController::stopPreview() {
    if (m_audioPlayer)
        m_audioPlayer->stop();
}

void MNTAudioPackBrowserViewController::previewRow(const ui::IndexPath& ip, const std::string& path) {
    // Read before the selection moves; afterwards a tap on any row would look like a second tap on
    // the same one.
    auto previous = selectedIndexPath();
    setSelectedIndexPath(ip);
    if (previous && *previous == ip) {
        if (m_audioPlayer && m_audioPlayer->isPlaying()) {
            m_audioPlayer->pause();
            pauseDisplayLink();
        } else if (m_audioPlayer) {
            m_audioPlayer->play();
            runDisplayLink();
        }
    } else {
        stopPreview();
        m_audioPlayer.reset();
        // A file that cannot be opened plays nothing; the bar stays empty.
        auto made = av::AudioPlayer::make(path, audioPlayerOptions());
        if (!path.empty() && made.ok()) {
            m_audioPlayer = made.value();
            m_audioPlayer->setVolume(1.0);
            std::weak_ptr<ui::ViewController> weak = weak_from_this();
            auto player = m_audioPlayer.get();
            // The player owns this handler and the controller owns the player, so a strong capture
            // would keep both alive. The raw pointer is only compared, which lets a replaced
            // player's late finish be ignored.
            m_audioPlayer->didFinishPlaying = [weak, player](av::AudioPlayer&, bool ok) {
                auto self = std::static_pointer_cast<MNTAudioPackBrowserViewController>(weak.lock());
                if (self && self->m_audioPlayer.get() == player)
                    self->audioPlayerDidFinishPlaying(ok);
            };
            m_audioPlayer->play();
        }
        runDisplayLink();
    }
    if (auto cell = cellAt(ip.row()))
        cell->setSelected(true);
}

void MNTAudioPackBrowserViewController::updateCellPlayingPercent() { setPreviewProgress(playingPercent()); }

void MNTAudioPackBrowserViewController::audioPlayerDidFinishPlaying(bool) {
    updateCellPlayingPercent();
    pauseDisplayLink();
}
