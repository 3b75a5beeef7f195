#pragma once
// What the sound panel needs of an audio player: a whole file played from its start at a volume,
// paused, and a word when it reaches the end. The media layer's audio player fills it; tests
// install their own maker.
#include <functional>
#include <memory>
#include <string>

class MNTPreviewAudioPlayer {
public:
    virtual ~MNTPreviewAudioPlayer() = default;
    virtual bool play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    // Seconds into the file.
    virtual double currentTime() const = 0;
    // Called on the main thread when the file played to its end (successfully) or failed.
    std::function<void(bool successfully)> onFinish;
};

// Makes a player for a file, or none when the file cannot be opened.
using MNTPreviewAudioPlayerMaker = std::function<std::shared_ptr<MNTPreviewAudioPlayer>(const std::string& path)>;
