/*
 * Keeps the volume changes of a track as one sorted list and works out the volume at a given time.
 * A plain volume is stored as a ramp of no length, so one lookup serves both kinds: the last entry
 * starting at or before the time decides, and its end value holds until the next entry starts.
 * Starts and ends are also kept in seconds, which spares the mixer Time arithmetic. A lock guards
 * the list, so points can be added while a mixer is reading.
 */
#include <algorithm>

#include "av/AudioMix.hpp"
#include "av/detail/RampList.hpp"

namespace av {

using detail::insertByStart;

std::shared_ptr<AudioMixInputParameters> AudioMixInputParameters::make(int32_t trackID) {
    auto p = std::make_shared<AudioMixInputParameters>();
    p->m_trackID = trackID;
    return p;
}

void AudioMixInputParameters::setVolume(float volume, const Time& atTime) {
    if (!atTime.isNumeric())
        return;
    std::lock_guard lock(m_lock);
    double s = atTime.seconds();
    insertByStart(m_points, Point { TimeRange::make(atTime, Time::zero()), volume, volume, s, s });
}

void AudioMixInputParameters::setVolumeRamp(float startVolume, float endVolume, const TimeRange& range) {
    if (!range.isValid() || !range.start.isNumeric())
        return;
    std::lock_guard lock(m_lock);
    double s = range.start.seconds();
    // Without a numeric duration the ramp has no length in seconds, and volumeAtSeconds goes
    // straight to endVolume at the start.
    double e = range.duration.isNumeric() ? range.end().seconds() : s;
    insertByStart(m_points, Point { range, startVolume, endVolume, s, e });
}

bool AudioMixInputParameters::getVolumeRamp(const Time& time, float* start, float* end, TimeRange* range) const {
    std::lock_guard lock(m_lock);
    const Point* found = detail::lastStartingBy(m_points, time);
    // On false, range is left untouched.
    if (!detail::readRampValues(found, 1.0f, start, end))
        return false;
    if (range)
        *range = found->range;
    return true;
}

float AudioMixInputParameters::volumeAtTime(const Time& time) const { return volumeAtSeconds(time.seconds()); }

float AudioMixInputParameters::volumeAtSeconds(double t) const {
    std::lock_guard lock(m_lock);
    const Point* found = nullptr;
    for (auto& p : m_points) {
        // Stopping at the first later start relies on the list being sorted.
        if (p.startSeconds <= t)
            found = &p;
        else
            break;
    }
    if (!found)
        return 1;
    if (found->endSeconds <= found->startSeconds || t >= found->endSeconds)
        return found->end;
    // A ramp from 0 to 1 over 2 s to 6 s gives (3 - 2) / 4 = 0.25 at 3 s. A point set at 4 s takes
    // over there, and the rest of the ramp is not heard.
    double f = (t - found->startSeconds) / (found->endSeconds - found->startSeconds);
    return static_cast<float>(found->start + (found->end - found->start) * f);
}

std::string AudioMixInputParameters::audioTimePitchAlgorithm() const {
    std::lock_guard lock(m_lock);
    return m_algorithm;
}

void AudioMixInputParameters::setAudioTimePitchAlgorithm(std::string name) {
    std::lock_guard lock(m_lock);
    m_algorithm = std::move(name);
}

std::shared_ptr<AudioMix> AudioMix::make() { return std::make_shared<AudioMix>(); }

std::vector<AudioMixInputParametersPtr> AudioMix::inputParameters() const {
    // The list is copied but the parameter objects are shared, so changing one changes the mix.
    std::lock_guard lock(m_lock);
    return m_params;
}

void AudioMix::setInputParameters(std::vector<AudioMixInputParametersPtr> list) {
    std::lock_guard lock(m_lock);
    m_params = std::move(list);
}

AudioMixInputParametersPtr AudioMix::inputParametersForTrack(int32_t trackID) const {
    std::lock_guard lock(m_lock);
    // With duplicate track IDs the first entry wins. Null makes the mixer play the track at volume
    // 1.
    for (auto& p : m_params)
        if (p && p->trackID() == trackID)
            return p;
    return nullptr;
}

}  // namespace av
