#pragma once
// The process's audio session: only its category is kept (what the app means to do with sound),
// so screens can switch to recording and put back what was in force before. A desktop routes
// sound the same way whatever the category.
#include <string>

namespace av {

enum class AudioSessionCategory { Ambient, Playback, PlayAndRecord };

class AudioSession {
public:
    static AudioSession& shared();
    AudioSessionCategory category() const;
    // The recorder's "default to speaker" option is accepted and has no effect here.
    void setCategory(AudioSessionCategory category, bool defaultToSpeaker = false);

private:
    AudioSession() = default;
};

const char* audioSessionCategoryName(AudioSessionCategory category);

}  // namespace av
