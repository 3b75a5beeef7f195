#pragma once
// Plays one sound file through the shared audio output (panels' previews). Several players mix.
// Times are in seconds. The time follows what the device played, or the player's clock when the
// output is the null sink. didFinishPlaying runs on the main queue when the file played to its end.
#include <functional>
#include <memory>
#include <string>

#include "av/Player.hpp"
#include "foundation/Dispatch.hpp"

namespace av {

class PlayerAudio;

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    struct Options {
        AudioOutputPtr audioOutput;           // null: AudioOutput::shared()
        std::shared_ptr<PlayerClock> clock;  // null: the system clock
    };
    // An error, and no player, when the file cannot be read or has no sound.
    static foundation::Result<std::shared_ptr<AudioPlayer>> make(const std::string& path, Options options = {});
    ~AudioPlayer();

    bool prepareToPlay();
    bool play();
    void pause();
    // Pauses and goes back to the start.
    void stop();
    bool isPlaying() const { return m_playing; }
    float volume() const { return m_volume; }
    // 0 to 7.
    void setVolume(float volume);
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const { return m_duration; }
    std::function<void(AudioPlayer&, bool successfully)> didFinishPlaying;

private:
    AudioPlayer() = default;
    void restart();
    void check();

    AssetPtr m_asset;
    AudioOutputPtr m_output;
    std::shared_ptr<PlayerClock> m_clock;
    std::shared_ptr<PlayerAudio> m_audio;
    std::shared_ptr<foundation::dispatch::Timer> m_timer;
    double m_duration { 0 };
    double m_anchor { 0 };       // position at the last start or seek
    double m_anchorClock { 0 };  // clock at that moment
    float m_volume { 1 };
    bool m_playing { false };
};

}  // namespace av
