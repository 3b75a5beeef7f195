// Preparation of media clips: open the clip's file in the project, check it, cut a main-track
// clip's file down to its trim range, and take the video dimensions.
#include <optional>

#include "av/Asset.hpp"
#include "av/AssetReader.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTAssetClip.hpp"
#include "model/MNTClipPaths.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"

namespace {

using foundation::Error;
namespace dispatch = foundation::dispatch;

constexpr const char* kTracksKey = "tracks";

// A range is usable when both times are valid, the duration is of epoch 0 and not negative.
bool isUsableRange(const foundation::TimeRange& range) {
    return range.start.isValid() && range.duration.isValid() && range.duration.epoch == 0 && range.duration.value >= 0;
}

// The loading's error for a status other than loaded.
Error loadingError(av::KeyValueStatus status, const std::optional<Error>& statusError) {
    if (statusError)
        return *statusError;
    switch (status) {
    case av::KeyValueStatus::Unknown:
        return MNTConstants::createErrorWithText("Asset value is unknown.");
    case av::KeyValueStatus::Failed:
        return MNTConstants::createErrorWithText("Asset values cannot be loaded asynchronously");
    default:
        return MNTConstants::createErrorWithText("Prepare asset with completionblock is getting default error");
    }
}

std::shared_ptr<av::URLAsset> openPrecise(const std::string& path) {
    av::URLAssetOptions options;
    options.preferPreciseDurationAndTiming = true;
    return av::URLAsset::make(path, options);
}

}  // namespace

void MNTAssetClip::finishWithError(const foundation::Error& error, const MNTPrepareCompletion& completion) {
    auto self = sharedAs<MNTAssetClip>();
    dispatch::asyncMain([self, this, completion, error] {
        setAssetLoading(false);
        setAssetLoaded(false);
        if (completion)
            completion(error);
    });
}

void MNTAssetClip::loadAsset(const std::string& path, MNTPrepareCompletion completion,
    std::function<void(std::shared_ptr<av::Asset>)> next) {
    auto asset = openPrecise(path);
    setAsset(asset);
    auto self = sharedAs<MNTAssetClip>();
    asset->loadValuesAsynchronously({ kTracksKey }, [self, this, asset, completion, next] {
        Error error;
        auto status = asset->statusOfValue(kTracksKey, &error);
        if (status != av::KeyValueStatus::Loaded) {
            std::optional<Error> statusError;
            if (!error.domain.empty() || !error.message.empty())
                statusError = error;
            finishWithError(loadingError(status, statusError), completion);
            return;
        }
        next(asset);
    });
}

void MNTAssetClip::prepareAssetWithCompletionBlock(MNTPrepareCompletion completion) {
    setAssetLoading(true);
    auto mediaPath = MNTAssetClipMediaPath(*this);
    if (!mediaPath) {
        // No caller prepares a clip kind without media; say so rather than open nothing.
        finishWithError(MNTConstants::createErrorWithText("Asset does not have valid track"), completion);
        return;
    }
    auto self = sharedAs<MNTAssetClip>();
    loadAsset(*mediaPath, completion, [self, this, completion, path = *mediaPath](std::shared_ptr<av::Asset> asset) {
        if (!isUsableRange(trimTimeRange()))
            setTrimTimeRange(foundation::TimeRange::make(foundation::Time::zero(), asset->duration()));

        auto videoClip = dynamic_cast<MNTVideoClip*>(this);
        bool mainTrack = videoClip && !dynamic_cast<MNTVideoEffectClip*>(this) && !dynamic_cast<MNTOverlayClip*>(this);
        // A main-track clip shows pictures: a file with only sound, or whose frames do not
        // decode, is refused here rather than failing (or exporting no picture) later. A file
        // without any track is reported by the track check below.
        if (mainTrack && !asset->tracks().empty()) {
            if (auto decodes = av::checkFirstPictureDecodes(asset); !decodes) {
                finishWithError(decodes.error(), completion);
                return;
            }
        }
        if (!mainTrack || videoClip->isCreatedFromImage()
            || foundation::compare(asset->duration(), trimTimeRange().duration) == 0) {
            prepareAssetSubRoutineWithCompletionBlock(completion);
            return;
        }
        trimAndReload(asset, path, completion);
    });
}

void MNTAssetClip::trimAndReload(std::shared_ptr<av::Asset> asset, const std::string& mediaPath, MNTPrepareCompletion completion) {
    auto trimmer = trimHandler();
    if (!trimmer) {
        // Nothing can cut files yet: keep the whole file; the trim range still selects the part.
        prepareAssetSubRoutineWithCompletionBlock(completion);
        return;
    }
    // Preparations can run side by side, so each gets its own temporary file.
    auto tempFolder = MNTConstants::getApplicationTempDirectory();
    if (auto made = foundation::files::createDirectory(tempFolder); !made) {
        finishWithError(made.error(), completion);
        return;
    }
    auto tempPath = foundation::files::uniqueTemporaryPath(tempFolder, "tempFile", ".mov");
    auto range = trimTimeRange();
    auto self = sharedAs<MNTAssetClip>();
    dispatch::asyncMain([=, this] {
        trimmer(asset, tempPath, range.start, range.end(), [self, this, completion, tempPath, mediaPath](const std::optional<Error>& error) {
            if (error) {
                (void)foundation::files::removeItem(tempPath);
                finishWithError(*error, completion);
                return;
            }
            // The rename replaces the old file in one step: either the old or the trimmed file
            // stays at the media path, never neither.
            if (auto moved = foundation::files::moveItem(tempPath, mediaPath); !moved) {
                (void)foundation::files::removeItem(tempPath);
                finishWithError(moved.error(), completion);
                return;
            }
            loadAsset(mediaPath, completion, [self, this, completion](std::shared_ptr<av::Asset> trimmed) {
                setTrimTimeRange(foundation::TimeRange::make(foundation::Time::zero(), trimmed->duration()));
                prepareAssetSubRoutineWithCompletionBlock(completion);
            });
        });
    });
}

void MNTAssetClip::prepareAssetSubRoutineWithCompletionBlock(MNTPrepareCompletion completion) {
    auto self = sharedAs<MNTAssetClip>();
    dispatch::asyncMain([self, this, completion] {
        auto opened = asset();
        size_t trackCount = opened ? opened->tracks().size() : 0;
        setAssetLoading(false);
        if (trackCount == 0) {
            setAssetLoaded(false);
            if (completion)
                completion(MNTConstants::createErrorWithText("Asset does not have valid track"));
            return;
        }
        setAssetLoaded(true);
        setResolution(av::videoTrackDimensions(*opened));
        if (completion)
            completion(std::nullopt);
    });
}

void MNTVideoClip::prepareAssetWithCompletionBlock(MNTPrepareCompletion completion) {
    if (!isCreatedFromImage()) {
        MNTAssetClip::prepareAssetWithCompletionBlock(std::move(completion));
        return;
    }
    // A photo's movie is short; the clip keeps its longer trim range, which the composition fills
    // by repeating the movie.
    auto kept = trimTimeRange();
    auto self = sharedAs<MNTVideoClip>();
    MNTAssetClip::prepareAssetWithCompletionBlock([self, this, kept, completion](const std::optional<foundation::Error>& error) {
        if (!error)
            setTrimTimeRange(kept);
        if (completion)
            completion(error);
    });
}

void MNTVideoEffectClip::prepareAssetWithCompletionBlock(MNTPrepareCompletion completion) {
    auto self = sharedAs<MNTVideoEffectClip>();
    MNTVideoClip::prepareAssetWithCompletionBlock([self, this, completion](const std::optional<foundation::Error>& error) {
        auto effect = videoEffect();
        if (error || !effect || effect->blendMode() != MNTVideoEffectBlendModeAlphaBlend) {
            if (completion)
                completion(error);
            return;
        }
        auto mask = openPrecise(MNTClipMaskPath(MNTConstants::getProjectAssetPathWithProjectID(projectID()), *this));
        m_maskAsset.set(mask);
        mask->loadValuesAsynchronously({ kTracksKey }, [self, this, mask, completion] {
            // An effect without its mask cannot be drawn: fail rather than blend through nothing.
            Error statusError;
            auto status = mask->statusOfValue(kTracksKey, &statusError);
            std::optional<Error> error;
            if (status != av::KeyValueStatus::Loaded) {
                std::optional<Error> given;
                if (!statusError.domain.empty() || !statusError.message.empty())
                    given = statusError;
                error = loadingError(status, given);
            } else if (!mask->firstTrackWithMediaType(av::MediaType::Video)) {
                error = MNTConstants::createErrorWithText("Asset does not have valid track");
            }
            dispatch::asyncMain([self, this, completion, error] {
                if (error)
                    setAssetLoaded(false);
                if (completion)
                    completion(error);
            });
        });
    });
}

foundation::TimeRange MNTVideoEffectClip::getTimeRangeByTrappingInside(const MNTClip& clip, const foundation::Time& startTime) const {
    auto available = foundation::subtract(clip.endTime(), startTime);
    auto opened = asset();
    auto mediaDuration = opened ? opened->duration() : foundation::Time::invalid();
    // An invalid media duration compares greater than every valid time.
    auto longer = [](const foundation::Time& a, const foundation::Time& b) {
        if (!b.isValid())
            return false;
        if (!a.isValid())
            return true;
        return foundation::compare(a, b) > 0;
    };
    auto duration = longer(available, mediaDuration) ? mediaDuration : available;
    return foundation::TimeRange::make(foundation::Time::zero(), duration);
}
