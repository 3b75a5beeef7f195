#pragma once
// Sound items of the content catalogue: sound effects, pack music, music-library songs and
// recorded voice-overs.
#include <cstdint>
#include <string>
#include <utility>

#include "model/MNTBaseObject.hpp"
#include "model/MNTProperty.hpp"

class MNTSound : public MNTBaseObject {
    MNT_PROPERTY(std::string, name, Name)
    MNT_PROPERTY(std::string, fileName, FileName)
    MNT_PROPERTY(std::string, fileExtension, FileExtension)
    MNT_PROPERTY(std::string, productID, ProductID)
    MNT_PROPERTY(int64_t, order, Order)

protected:
    MNTSound() = default;
};

// A sound effect of a pack (a sound file in the app's resources or the content folder).
class MNTSoundEffect : public MNTSound {
public:
    MNTSoundEffect() = default;
};

// A song of a built-in or downloaded music pack.
class MNTBundleMusic : public MNTSound {
public:
    MNTBundleMusic() = default;
};

// A song of the user's music library, by the address of its library item.
class MNTiTunesMusic : public MNTSound {
public:
    MNTiTunesMusic() = default;
    MNT_PROPERTY(std::string, assetURL, AssetURL)  // empty when the file cannot be played
    MNT_PROPERTY(bool, isCloudItem, IsCloudItem)
    MNT_PROPERTY(bool, drmStatus, DrmStatus)
};

// A recorded voice-over, by the address of the recorded file.
class MNTVoice : public MNTSound {
public:
    MNTVoice() = default;
    MNT_PROPERTY(std::string, assetURL, AssetURL)
};
