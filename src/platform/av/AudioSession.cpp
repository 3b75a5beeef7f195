/*
 * Keeps one process-wide sound category in an atomic, so it can be read and set from any thread
 * without a lock; setting it changes nothing else.
 */
#include "av/AudioSession.hpp"

#include <atomic>

namespace av {

namespace {
std::atomic<AudioSessionCategory> gCategory { AudioSessionCategory::Ambient };
}

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

AudioSessionCategory AudioSession::category() const { return gCategory.load(); }

void AudioSession::setCategory(AudioSessionCategory category, bool) { gCategory = category; }

const char* audioSessionCategoryName(AudioSessionCategory category) {
    switch (category) {
    case AudioSessionCategory::Ambient: return "ambient";
    case AudioSessionCategory::Playback: return "playback";
    case AudioSessionCategory::PlayAndRecord: return "play-and-record";
    }
    // Reached only for a value outside the enum, which is named like the initial category.
    return "ambient";
}

}  // namespace av
