#include <algorithm>

#include "av/AudioMix.hpp"

namespace av {

using foundation::compare;

std::shared_ptr<AudioMixInputParameters> AudioMixInputParameters::make(int32_t trackID) {
    auto p = std::make_shared<AudioMixInputParameters>();
    p->m_trackID = trackID;
    return p;
}

namespace {
template <class P>
void insertPoint(std::vector<P>& list, P p) {
    auto it = std::find_if(list.begin(), list.end(), [&](const P& x) { return compare(x.range.start, p.range.start) == 0; });
    if (it != list.end()) {
        *it = p;
        return;
    }
    it = std::upper_bound(list.begin(), list.end(), p, [](const P& a, const P& b) { return compare(a.range.start, b.range.start) < 0; });
    list.insert(it, p);
}
}  // namespace

void AudioMixInputParameters::setVolume(float volume, const Time& atTime) {
    if (!atTime.isNumeric())
        return;
    std::lock_guard lock(m_lock);
    double s = atTime.seconds();
    insertPoint(m_points, Point { TimeRange::make(atTime, Time::zero()), volume, volume, s, s });
}

void AudioMixInputParameters::setVolumeRamp(float startVolume, float endVolume, const TimeRange& range) {
    if (!range.isValid() || !range.start.isNumeric())
        return;
    std::lock_guard lock(m_lock);
    double s = range.start.seconds();
    double e = range.duration.isNumeric() ? range.end().seconds() : s;
    insertPoint(m_points, Point { range, startVolume, endVolume, s, e });
}

bool AudioMixInputParameters::getVolumeRamp(const Time& time, float* start, float* end, TimeRange* range) const {
    std::lock_guard lock(m_lock);
    const Point* found = nullptr;
    for (auto& p : m_points) {
        if (compare(p.range.start, time) <= 0)
            found = &p;
        else
            break;
    }
    if (!found) {
        if (start)
            *start = 1;
        if (end)
            *end = 1;
        return false;
    }
    if (start)
        *start = found->start;
    if (end)
        *end = found->end;
    if (range)
        *range = found->range;
    return true;
}

float AudioMixInputParameters::volumeAtTime(const Time& time) const { return volumeAtSeconds(time.seconds()); }

float AudioMixInputParameters::volumeAtSeconds(double t) const {
    std::lock_guard lock(m_lock);
    const Point* found = nullptr;
    for (auto& p : m_points) {
        if (p.startSeconds <= t)
            found = &p;
        else
            break;
    }
    if (!found)
        return 1;
    if (found->endSeconds <= found->startSeconds || t >= found->endSeconds)
        return found->end;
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
    std::lock_guard lock(m_lock);
    return m_params;
}

void AudioMix::setInputParameters(std::vector<AudioMixInputParametersPtr> list) {
    std::lock_guard lock(m_lock);
    m_params = std::move(list);
}

AudioMixInputParametersPtr AudioMix::inputParametersForTrack(int32_t trackID) const {
    std::lock_guard lock(m_lock);
    for (auto& p : m_params)
        if (p && p->trackID() == trackID)
            return p;
    return nullptr;
}

}  // namespace av
