#pragma once
// A clip whose content is a media file: trim range, speed factor, volume, and the preparation
// that opens the file and checks it before the composition builder uses it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"
#include "model/MNTClip.hpp"

namespace av {
class Asset;
}

// Completion of a preparation: none on success, else the error.
using MNTPrepareCompletion = std::function<void(const std::optional<foundation::Error>& error)>;

// Writes the part of `asset` from `start` to `end` as a movie at `path` and reports on the main
// queue. The clip file operations install it; see MNTAssetClip::setTrimHandler.
using MNTTrimHandler = std::function<void(const std::shared_ptr<av::Asset>& asset, const std::string& path,
    const foundation::Time& start, const foundation::Time& end, MNTPrepareCompletion completion)>;

class MNTAssetClip : public MNTClip {
public:
    MNTAssetClip() = default;
    explicit MNTAssetClip(MNTDecoding tag) : MNTClip(tag) {}
    // A clip made from the file at assetURLString for the project; the file is not opened.
    MNTAssetClip(const std::string& assetURLString, const std::string& projectID);

    bool isAssetLoaded() const { return m_isAssetLoaded.get(); }
    bool isAssetLoading() const { return m_isAssetLoading.get(); }
    bool hasSound() const { return m_hasSound.get(); }
    void setHasSound(bool value) { m_hasSound.set(value); }
    int32_t audioCompositionTrackID() const { return m_audioCompositionTrackID.get(); }
    void setAudioCompositionTrackID(int32_t value) { m_audioCompositionTrackID.set(value); }
    // Display name; effect and overlay clips answer with their item's name.
    virtual std::string name() const { return m_name.get(); }
    void setName(std::string value) { m_name.set(std::move(value)); }
    // The stored name field (what the archive holds).
    std::string storedName() const { return m_name.get(); }
    std::string productID() const { return m_productID.get(); }
    void setProductID(std::string value) { m_productID.set(std::move(value)); }
    std::string assetURLString() const { return m_assetURLString.get(); }
    void setAssetURLString(std::string value) { m_assetURLString.set(std::move(value)); }
    std::shared_ptr<av::Asset> asset() const { return m_asset.get(); }
    void setAsset(std::shared_ptr<av::Asset> value) { m_asset.set(std::move(value)); }
    double volume() const { return m_volume.get(); }
    void setVolume(double value) { m_volume.set(value); }
    double videoTimeScaleFactor() const { return m_videoTimeScaleFactor.get(); }
    void setVideoTimeScaleFactor(double value) { m_videoTimeScaleFactor.set(value); }
    foundation::Size resolution() const { return m_resolution.get(); }
    void setResolution(const foundation::Size& value) { m_resolution.set(value); }
    foundation::TimeRange trimTimeRange() const { return m_trimTimeRange.get(); }
    void setTrimTimeRange(const foundation::TimeRange& value) { m_trimTimeRange.set(value); }

    // Seconds of the trim duration x speed factor, at timescale 600, truncated toward zero.
    foundation::Time duration() const override;

    // Opens the clip's media in the project (not assetURLString), checks it and, for a main-track
    // clip whose trim range is shorter than its file, cuts the file down to that range. Reports on
    // the main queue. The clip must be owned by a shared_ptr: the work in flight keeps it alive.
    virtual void prepareAssetWithCompletionBlock(MNTPrepareCompletion completion);
    // The last step of every preparation: counts the tracks and takes the video dimensions.
    void prepareAssetSubRoutineWithCompletionBlock(MNTPrepareCompletion completion);

    std::string description() const override;

    std::string className() const override { return "MNTAssetClip"; }
    std::vector<std::string> classHierarchy() const override {
        return { "MNTAssetClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

    // The clip file operations install the trimmer used by the preparation. With none installed
    // a main-track clip keeps its whole file and its trim range.
    static void setTrimHandler(MNTTrimHandler handler);
    static MNTTrimHandler trimHandler();

protected:
    // Opens the media at path and loads its tracks; reports the loading's errors (on the main
    // queue), or calls next on the loading queue with the opened asset.
    void loadAsset(const std::string& path, MNTPrepareCompletion completion,
        std::function<void(std::shared_ptr<av::Asset>)> next);
    // Ends a preparation with an error: clears the loading flag (and the loaded flag, so a failed
    // re-preparation does not leave stale media marked as loaded).
    void finishWithError(const foundation::Error& error, const MNTPrepareCompletion& completion);
    void setAssetLoading(bool value) { m_isAssetLoading.set(value); }
    void setAssetLoaded(bool value) { m_isAssetLoaded.set(value); }

private:
    void trimAndReload(std::shared_ptr<av::Asset> asset, const std::string& mediaPath, MNTPrepareCompletion completion);

    MNTAtomic<bool> m_isAssetLoaded { false };
    MNTAtomic<bool> m_isAssetLoading { false };
    MNTAtomic<bool> m_hasSound { false };
    MNTAtomic<int32_t> m_audioCompositionTrackID { 0 };
    MNTLocked<std::string> m_name;
    MNTLocked<std::string> m_productID;
    MNTLocked<std::string> m_assetURLString;
    MNTLocked<std::shared_ptr<av::Asset>> m_asset;
    MNTAtomic<double> m_volume { 0 };
    MNTAtomic<double> m_videoTimeScaleFactor { 1 };
    MNTLocked<foundation::Size> m_resolution;
    MNTLocked<foundation::TimeRange> m_trimTimeRange;
};
