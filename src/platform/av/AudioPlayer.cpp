/*
 * Plays one file by feeding a PlayerAudio source to an output and keeping a position anchor. Each
 * start, pause, seek or end sets m_anchor and then calls restart, which hands the new position to
 * the source; the current time is that anchor plus what has elapsed since. A repeating timer runs
 * check while playing, to notice the end. A player exists only once make has found sound, so the
 * other methods use m_output and m_audio without null checks.
 */
#include "av/AudioPlayer.hpp"

#include <algorithm>
#include <cmath>

#include "av/PlayerAudio.hpp"

namespace av {

foundation::Result<std::shared_ptr<AudioPlayer>> AudioPlayer::make(const std::string& path, Options options) {
    auto asset = URLAsset::make(path);
    if (!asset->isReadable())
        return asset->loadError().value_or(makeAVError(kAVErrorFileFormatNotRecognized, "The file cannot be played"));
    if (asset->tracksWithMediaType(MediaType::Audio).empty())
        return makeAVError(kAVErrorFileFormatNotRecognized, "The file has no sound");
    auto player = std::shared_ptr<AudioPlayer>(new AudioPlayer());
    player->m_asset = asset;
    player->m_duration = std::max(0.0, asset->duration().seconds());
    player->m_output = options.audioOutput ? options.audioOutput : AudioOutput::shared();
    player->m_clock = options.clock ? options.clock : std::make_shared<SystemPlayerClock>();
    player->m_audio = std::make_shared<PlayerAudio>(player->m_output->format(), player->m_output);
    player->m_output->addSource(player->m_audio);
    player->m_audio->attach(asset);
    return player;
}

AudioPlayer::~AudioPlayer() {
    if (m_timer)
        m_timer->invalidate();
    m_output->removeSource(m_audio.get());
    m_audio->detach();
}

bool AudioPlayer::prepareToPlay() { return true; }

void AudioPlayer::restart() {
    m_anchorClock = m_clock->now();
    m_audio->setGain(m_volume);
    m_audio->restart(m_playing, Time::makeWithSeconds(m_anchor, 48000), 1, nullptr);
}

bool AudioPlayer::play() {
    if (m_playing)
        return true;
    // Playing again after the end starts over instead of finishing at once.
    if (m_anchor >= m_duration)
        m_anchor = 0;
    m_playing = true;
    restart();
    // The timer holds only a weak reference, so a running timer does not keep the player alive.
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    m_timer = foundation::dispatch::Timer::scheduled(1.0 / 30, true, [weak](foundation::dispatch::Timer&) {
        if (auto self = weak.lock())
            self->check();
    });
    return true;
}

void AudioPlayer::pause() {
    if (!m_playing)
        return;
    // Read before m_playing is cleared, since currentTime returns the bare anchor when paused.
    // With the anchor at 10 s and 2.5 s played, the new anchor is 12.5 s.
    m_anchor = currentTime();
    m_playing = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    restart();
}

void AudioPlayer::stop() {
    pause();
    // Also reached when already paused, where pause returns early, so stop rewinds in either
    // state.
    m_anchor = 0;
    restart();
}

void AudioPlayer::setVolume(float volume) {
    if (!std::isfinite(volume))
        return;
    m_volume = std::clamp(volume, 0.0f, 7.0f);
    m_audio->setGain(m_volume);
}

double AudioPlayer::currentTime() const {
    if (!m_playing)
        return m_anchor;
    double elapsed = m_output->isNull() ? m_clock->now() - m_anchorClock : m_audio->playedSeconds();
    return std::min(m_duration, m_anchor + std::max(0.0, elapsed));
}

void AudioPlayer::setCurrentTime(double seconds) {
    if (!std::isfinite(seconds))
        return;
    m_anchor = std::clamp(seconds, 0.0, m_duration);
    restart();
}

void AudioPlayer::check() {
    if (!m_playing)
        return;
    bool ended = m_output->isNull() ? currentTime() >= m_duration : m_audio->exhausted();
    if (!ended)
        return;
    // The state is settled before the handler runs, so the handler may call play, which then
    // rewinds.
    m_playing = false;
    m_anchor = m_duration;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    restart();
    // Keeps the player alive if the handler drops the last outside reference.
    auto keep = shared_from_this();
    if (didFinishPlaying)
        didFinishPlaying(*this, true);
}

}  // namespace av
