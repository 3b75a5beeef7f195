// The import of the chosen items: one item at a time in choosing order, each made a movie (a
// photo or colour becomes a one-second movie), brought down to 1920 x 1080 when it has more
// pixels, and added at the end of the main track. A run that fails keeps the clips it added; the
// next NEXT goes on with the items that are not in the project yet.
#include <cerrno>
#include <filesystem>

#include "av/Asset.hpp"
#include "av/ExportSession.hpp"
#include "draw/Image.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "media/MNTAssetPickerController.hpp"
#include "media/MNTComposedVideoExport.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/NRVImageRendering.hpp"
#include "model/NRVUtilities.hpp"
#include "ui/ProgressOverlay.hpp"

using foundation::Error;

namespace {

std::string text(const std::string& key) { return MNTConstants::getLocalizedString(key); }
Error errorWithText(const std::string& t) { return MNTConstants::createErrorWithText(t); }

constexpr const char* kLowDiskText =
    "You’re running very low on disk space. Montaro might not work properly. Consider opening up some space before continuing";

// The error of a download that brought nothing, by what the library said.
Error downloadError(const sys::PhotoAssetRequestInfo& info) {
    // The order of the tests matters: a cancelled request gives the cancel text even when the
    // library attached an error to it.
    if (info.cancelled)
        return errorWithText("Cancelled");
    if (info.error) {
        if (info.error->code == 256)
            return errorWithText(kLowDiskText);
        // The outer code is tested before the underlying one, so an error with code 256 gives the
        // disk text whatever lies beneath it. An error matching neither goes out unchanged.
        if (info.error->underlying && info.error->underlying->code == 3)
            return errorWithText("Can't connect to iCloud at this moment, please check your connection or settings");
        return *info.error;
    }
    // The library gave no data and no reason, and the caller still needs an error to end the run
    // with.
    return nrv_Error(3);
}

}  // namespace

std::string MNTAssetListViewController::temporaryMoviePath(const std::string& baseName) {
    // The folder may not exist yet in a fresh data folder.
    const std::string folder = MNTConstants::getApplicationTempDirectory();
    // The result is dropped on purpose: a folder that can't be made shows up as an error when the
    // movie is written.
    foundation::files::createDirectory(folder).ok();
    // The name has no unique part, so two calls with the same base name give the same path. That
    // works because items are handled one after another; preparing two at once would make them
    // overwrite each other.
    return foundation::format("%s/%s%s", folder.c_str(), baseName.c_str(), ".mov");
}

// Compares resolved paths, so symbolic links and ".." parts can't make an outside file look like
// an inside one. Any failure to resolve answers false, which keeps the file from being deleted by
// createNewVideoClipWithAssetURL.
bool MNTAssetListViewController::isInsideTemporaryFolder(const std::string& path) {
    std::error_code ec;
    auto folder = std::filesystem::weakly_canonical(MNTConstants::getApplicationTempDirectory(), ec);
    if (ec)
        return false;
    auto file = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    auto f = folder.lexically_normal().string();
    auto p = file.lexically_normal().string();
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    // The character after the prefix must be a slash. With the folder /tmp/app, /tmp/app/x.mov
    // passes, while /tmp/app2/x.mov shares the 8 characters but has a 2 where the slash belongs.
    // The folder itself fails the length test.
    return p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

// ---- Start and finish ----------------------------------------------------------------------

void MNTAssetListViewController::processAssets() {
    // The flag stays set until finishRun or tellDelegateFinished clears it, so a second tap on
    // NEXT can't start a run over the first one's temporary files.
    if (m_importing)
        return;
    m_preparingAssetIndex = 0;
    m_stockImport = false;
    if (m_selectedAssets.empty()) {
        ui::ProgressOverlay::showError(text("Pick at least one photo, video or color"));
        return;
    }
    // Items that became clips in an earlier run stay in the project; the rest are imported.
    m_runItems.clear();
    // The run works on its own list, and its indexes and totals refer to that list. With A, B and
    // C chosen and A already added, the run holds B and C and the counter starts at 1 of 2.
    for (auto& item : m_selectedAssets)
        if (!m_importedItems.count(item.key()))
            m_runItems.push_back(item);
    if (m_runItems.empty()) {
        tellDelegateFinished();
        return;
    }
    m_importing = true;
    ui::ProgressOverlay::showWithStatus(foundation::format(text("IMPORTING\n\n1 of %d").c_str(), runCount()));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Called once the run is over or has failed. A run of several items has added its clips along
    // the way and arrives here with neither path nor error; a run of one item arrives with the
    // path of its movie, whose clip is still to be made.
    prepareAssetsToImportAtIndex(0, [weak](const std::optional<std::string>& url, bool direct, MNTImportSource source,
                                           const std::optional<Error>& error) {
        auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
        if (!me)
            return;
        // Tested before the count, because a failed run of several items would otherwise be
        // reported to the delegate as finished.
        if (error) {
            me->finishRun(error, true);
        } else if (me->runCount() != 1) {
            me->tellDelegateFinished();
        } else if (url && direct) {
            // The direct flag is set just for movies made from a picture or colour, which is why
            // the clip can be marked as created from an image and its file given away.
            me->addClipAndEndRun(*url, source, true, true, me->m_runItems.front().key());
        } else if (url) {
            // One video alone, a library file or an exported composition: checked, then copied.
            me->checkAndProcessAssetWithAssetURL(*url, source, false);
        } else {
            me->finishRun(errorWithText("Media can't be imported. Try with a different one"), true);
        }
    });
}

// Ends a run without telling the delegate, so the picker stays open and NEXT can be tapped again.
// lookUp says whether the message is a key for the localized texts; errors from making a clip are
// shown as they came.
void MNTAssetListViewController::finishRun(const std::optional<Error>& error, bool lookUp) {
    m_importing = false;
    m_currentContentDownloadType = 0;
    std::string message = error ? error->message : std::string();
    ui::ProgressOverlay::showError(lookUp ? text(message) : message);
}

void MNTAssetListViewController::tellDelegateFinished() {
    // The state is back to idle before the delegate is called, so whatever the delegate does next
    // doesn't find an import under way.
    m_importing = false;
    m_currentContentDownloadType = 0;
    auto picker = m_assetPickerController.lock();
    if (picker)
        if (auto d = picker->pickerDelegate())
            d->assetPickerControllerFinishedPickingAssets(*picker);
    // Runs even when the picker or its delegate is gone.
    stopWatchingLibrary();
}

void MNTAssetListViewController::showCounter(int index) {
    // A stock import has no selection: its one movie counts as "1 of 1".
    int total = m_stockImport ? 1 : runCount();
    // Indexes count from 0 and the text from 1, so index 0 of three items reads "1 of 3". The
    // numbered arguments let a translation put the total first.
    int at = m_stockImport ? 1 : index + 1;
    ui::ProgressOverlay::showWithStatus(foundation::format(text("IMPORTING\n\n%1$d of %2$d").c_str(), at, total));
}

// ---- Item step -----------------------------------------------------------------------------

void MNTAssetListViewController::finishItem(int, ItemCompletion completion, const std::optional<std::string>& url, bool direct,
                                            MNTImportSource source, const std::optional<Error>& error) {
    // Posted instead of called, so the completion runs on the main thread after the current step
    // has returned, whichever thread that step was on.
    foundation::dispatch::asyncMain([completion, url, direct, source, error] { completion(url, direct, source, error); });
}

// Moves the chain one item forward. It doesn't test for the end: prepareAssetsToImportAtIndex
// does, and finishes the run when the index passes the last item.
void MNTAssetListViewController::goOn(int index, ItemCompletion completion) {
    m_preparingAssetIndex = index + 1;
    prepareAssetsToImportAtIndex(index + 1, std::move(completion));
}

// The last step shared by a run of one item and a stock import: makes the clip, then either shows
// the error or tells the delegate. The key is empty for a stock movie, which has no item to
// remember.
void MNTAssetListViewController::addClipAndEndRun(const std::string& url, MNTImportSource source, bool deleteSource, bool createdFromImage,
                                                  const std::string& key) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    createNewVideoClipWithAssetURL(url, source, deleteSource, createdFromImage, [weak, key](const std::optional<Error>& error) {
        auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
        if (!me)
            return;
        if (error) {
            me->finishRun(error, false);
            return;
        }
        // Remembered only after the clip was added, so an item that failed is tried again in the
        // next run.
        if (!key.empty())
            me->m_importedItems.insert(key);
        me->tellDelegateFinished();
    });
}

void MNTAssetListViewController::addPreparedMovie(int index, const std::string& url, MNTImportSource source, bool deleteSource,
                                                  bool createdFromImage, ItemCompletion completion) {
    // Splits the two kinds of run. A single movie goes back to the completion in processAssets,
    // which makes the clip; in a longer run the clip is made here and the chain goes on.
    if (runCount() < 2) {
        // A photo or colour movie becomes a clip at once; a video first passes the track check.
        finishItem(index, completion, url, createdFromImage, source, std::nullopt);
        return;
    }
    auto key = m_runItems[size_t(index)].key();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    createNewVideoClipWithAssetURL(url, source, deleteSource, createdFromImage, [weak, index, key, completion](const std::optional<Error>& error) {
        auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
        if (!me)
            return;
        if (error) {
            // One failure ends the whole run. Items before this one are already in m_importedItems
            // and keep their clips; those after it are not started.
            me->finishItem(index, completion, std::nullopt, false, MNTImportSource::LibraryFile, error);
            return;
        }
        // Must come before the next item starts: if that one fails, this one is already known as
        // imported and isn't added twice.
        me->m_importedItems.insert(key);
        me->goOn(index, completion);
    });
}

MNTAssetListViewController::URLCompletion MNTAssetListViewController::ourMovieCompletion(int index, ItemCompletion completion,
                                                                                         bool createdFromImage, std::string missingText) {
    // A movie of ours (made from a picture, or an exported composition) goes on to its clip.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    return [weak, index, completion, createdFromImage, missingText](const std::optional<std::string>& url, const std::optional<Error>& error) {
        auto s = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
        if (!s)
            return;
        // missingText is used only when the maker of the movie gave neither a path nor an error;
        // its own error comes first.
        if (error || !url) {
            s->finishItem(index, completion, std::nullopt, false, MNTImportSource::ImportTemporary, error ? *error : errorWithText(missingText));
            return;
        }
        s->addPreparedMovie(index, *url, MNTImportSource::ImportTemporary, true, createdFromImage, completion);
    };
}

// Takes one item to a movie file by its kind. A colour becomes a picture and then a movie, a photo
// is fetched, decoded and then written as a movie, and a video is used as a file or exported
// first. Every branch ends in addPreparedMovie, which carries the chain on, or in finishItem with
// an error, which ends it.
void MNTAssetListViewController::prepareAssetsToImportAtIndex(int index, ItemCompletion completion) {
    // Also the regular end of a longer run: after the third of three items goOn asks for index 3,
    // and the completion gets no path and no error, which means success there.
    if (index < 0 || index >= runCount()) {
        finishItem(index, completion, std::nullopt, false, MNTImportSource::LibraryFile, std::nullopt);
        return;
    }
    m_preparingAssetIndex = index;
    showCounter(index);
    const MNTImportItem item = m_runItems[size_t(index)];
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Each asynchronous step takes the controller anew from the weak pointer, so a running import
    // doesn't keep a closed screen alive. A step that finds it gone stops the chain without
    // calling the completion.
    auto me = [weak] { return std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock()); };
    // One name serves every picture of the run, since the project has taken over a movie before
    // the next item begins.
    const std::string movie = temporaryMoviePath("imageVideoTempFile");

    auto writeImage = [me, index, completion, movie](const draw::ImagePtr& image) {
        if (auto s = me())
            MNTVideoHandler::createVideoFromImageWithAssetWriter(image, movie, 1, s->ourMovieCompletion(index, completion, true, "No Image Data Found!"));
    };

    // One pixel is enough for a plain colour, and from here on it takes the same way as a photo,
    // including the mark for clips made from an image.
    if (item.isColor()) {
        writeImage(draw::Image::filled(1, 1, item.color));
        return;
    }
    auto asset = item.asset;
    auto requests = m_requests;
    if (asset->mediaType == sys::PhotoAssetMediaTypeImage) {
        // The probe asks for the data without network access; a photo only in the cloud is then
        // downloaded. The picture is decoded and made upright on a worker.
        auto makeMovie = [me, index, completion, writeImage](std::string data, int orientation) {
            // Puts the item counter back, since a download may have left its percentage on the
            // overlay.
            if (auto s = me())
                s->showCounter(index);
            foundation::dispatch::async(foundation::dispatch::globalQueue(foundation::dispatch::Priority::High),
                                        [me, index, completion, writeImage, data = std::move(data), orientation] {
                noteProbe();
                auto image = NRVImageRendering::nrv_createImageFromData(data, orientation);
                // Back to the main thread before the controller is touched: the worker only
                // decodes and hands over the result.
                foundation::dispatch::asyncMain([me, index, completion, image, writeImage] {
                    auto s = me();
                    if (!s)
                        return;
                    // Decoding can fail in two ways, with an error or with success and no picture,
                    // and both end the run.
                    if (!image.ok() || !image.value()) {
                        s->finishItem(index, completion, std::nullopt, false, MNTImportSource::LibraryFile,
                                      errorWithText("No Image Data Found!"));
                        return;
                    }
                    writeImage(image.value());
                });
            });
        };
        requests->requestImageData(*asset, {}, [me, index, completion, asset, makeMovie](const std::optional<std::string>& data,
                                                                                        const sys::PhotoAssetRequestInfo& info) {
            auto s = me();
            if (!s)
                return;
            // Empty data counts as no data. What happens then depends on inCloud: a photo in the
            // cloud is downloaded, any other fails at once.
            if (data && !data->empty()) {
                makeMovie(*data, info.orientation);
                return;
            }
            if (!info.inCloud) {
                s->finishItem(index, completion, std::nullopt, false, MNTImportSource::LibraryFile, errorWithText("No Image Data Found!"));
                return;
            }
            s->downloadImageDataFromIcloudForAsset(asset, [me, index, completion, makeMovie](const std::optional<std::string>& data, int orientation,
                                                                                             const std::optional<Error>& error) {
                auto s = me();
                if (!s)
                    return;
                // The download is the second and last attempt; there is no further fallback, so
                // missing data ends the run.
                if (error || !data) {
                    s->finishItem(index, completion, std::nullopt, false, MNTImportSource::LibraryFile,
                                  error ? *error : errorWithText("No Image Data Found!"));
                    return;
                }
                makeMovie(*data, orientation);
            });
        });
        return;
    }
    if (asset->mediaType == sys::PhotoAssetMediaTypeVideo) {
        // Shared by the video found on the device and the one just downloaded, so both are treated
        // alike from here on.
        auto useVideo = [me, index, completion](const sys::PhotoVideoAsset& video) {
            auto s = me();
            if (!s)
                return;
            // Tested before the path, because a composed video is taken from its composition and
            // its path isn't looked at.
            if (video.isComposed()) {
                // Slow motion and other edited videos become a plain movie of ours first.
                MNTComposedVideoExport::exportComposedVideo(video.composition,
                                                            s->ourMovieCompletion(index, completion, false, "Can't read this video"));
                return;
            }
            if (video.path.empty()) {
                s->finishItem(index, completion, std::nullopt, false, MNTImportSource::LibraryFile, errorWithText("Can't read this video"));
                return;
            }
            // A plain library video is used where it lies: copied into the project, never moved.
            s->addPreparedMovie(index, video.path, MNTImportSource::LibraryFile, false, false, completion);
        };
        requests->requestVideo(*asset, {}, [me, index, completion, asset, useVideo](const std::optional<sys::PhotoVideoAsset>& video,
                                                                                   const sys::PhotoAssetRequestInfo& info) {
            auto s = me();
            if (!s)
                return;
            if (video) {
                useVideo(*video);
                return;
            }
            if (!info.inCloud) {
                s->finishItem(index, completion, std::nullopt, false, MNTImportSource::LibraryFile, errorWithText("Asset nil"));
                return;
            }
            // Set before the download starts, since overlayTouched ignores taps in any other
            // state. The completion sets it back to 0 on success and failure alike, so a later
            // step can't be cancelled by a tap.
            s->m_currentContentDownloadType = 3;
            s->downloadVideoDataFromIcloudForAsset(asset, [me, index, completion, useVideo](const std::optional<sys::PhotoVideoAsset>& video,
                                                                                            const std::optional<Error>& error) {
                auto s = me();
                if (!s)
                    return;
                s->m_currentContentDownloadType = 0;
                if (error || !video) {
                    s->finishItem(index, completion, std::nullopt, false, MNTImportSource::LibraryFile, error ? *error : errorWithText("Asset nil"));
                    return;
                }
                // Replaces the last download percentage before the video is processed.
                s->showCounter(index);
                useVideo(*video);
            });
        });
        return;
    }
    // Reached by items that are neither photo, video nor colour. They end the run instead of being
    // skipped.
    finishItem(index, completion, std::nullopt, false, MNTImportSource::LibraryFile,
               errorWithText("Media can't be imported. Try with a different one"));
}

// ---- Clip creation -------------------------------------------------------------------------

void MNTAssetListViewController::createNewVideoClipWithAssetURL(const std::string& url, MNTImportSource source, bool deleteSource,
                                                                bool createdFromImage, ClipCompletion completion) {
    // The error is posted rather than returned on the spot, so callers get their completion later
    // in this case too.
    if (url.empty()) {
        foundation::dispatch::asyncMain([completion] { completion(errorWithText("Invalid asset URL at create new video clip operation")); });
        return;
    }
    // A library file is never moved into the project nor deleted, whatever the caller asked.
    const bool ours = source != MNTImportSource::LibraryFile;
    // A stock movie of ours with deleteSource set is moved; a library file gives false here even
    // with deleteSource set.
    const bool move = deleteSource && ours;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    const std::string destination = temporaryMoviePath("encodedTempFile");
    // The transcode answers in three ways: an error, a path to a smaller movie, or neither, which
    // means the source is small enough and is used as it is.
    transcodeVideoToFullHD(url, destination, [weak, url, ours, move, createdFromImage, completion](const std::optional<std::string>& out,
                                                                                                   const std::optional<Error>& error) {
        auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
        if (!me)
            return;
        if (error) {
            completion(error);
            return;
        }
        std::string clipPath = url;
        if (out) {
            // The smaller movie replaces the source, so a source of ours is no longer needed,
            // whatever deleteSource said. The folder test is a second guard: a file outside the
            // temporary folder is left alone.
            if (ours && isInsideTemporaryFolder(url))
                NRVFileUtils::nrv_deleteFileWithPath(url);
            clipPath = *out;
        }
        auto project = me->m_videoProject;
        if (!project) {
            completion(errorWithText("Create operation not permitted"));
            return;
        }
        auto clip = std::make_shared<MNTVideoClip>(clipPath, project->projectID());
        // The clip starts where the project ends now: with 12 seconds on the track it starts at
        // 12. Hence clips must be added one by one, each after the previous one has lengthened the
        // project.
        clip->setStartTime(project->duration());
        clip->setVolume(1.0);
        clip->setContentMode(2);
        if (createdFromImage)
            clip->setIsCreatedFromImage(true);
        // The transcoded movie is ours as well; it is replaced by the next transcode.
        int32_t operation = (move || (out && ours)) ? MNTAddClipOperationAppendMove : MNTAddClipOperationAppendCopy;
        if (out && !ours)
            operation = MNTAddClipOperationAppendCopy;
        // An error from adding the clip isn't handled here but carried through the thumbnail step
        // and passed on at the end.
        project->addClip(clip, operation, [clip, completion](const std::optional<Error>& error) {
            // The strip's thumbnail is grabbed on a worker.
            foundation::dispatch::async(foundation::dispatch::globalQueue(), [clip, completion, error] {
                std::shared_ptr<const draw::Image> thumb;
                if (auto asset = clip->asset())
                    thumb = MNTVideoHandler::getUIImageOfVideoAsset(asset, clip->trimTimeRange().start, { 190, 190 });
                // The thumbnail is set on the main thread and before the completion, so whoever
                // continues finds it in place. A missing thumbnail is no error: the clip is kept
                // without one.
                foundation::dispatch::asyncMain([clip, completion, error, thumb] {
                    if (thumb)
                        clip->setThumbnailImage(thumb);
                    completion(error);
                });
            });
        });
    });
}

// ---- Transcode -----------------------------------------------------------------------------

void MNTAssetListViewController::transcodeVideoToFullHD(const std::string& sourcePath, const std::string& destinationPath,
                                                        URLCompletion completion) {
    auto asset = av::URLAsset::make(sourcePath);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The track list is loaded before it is read, so no caller waits for the file. The block runs
    // on the loader's thread, which is why its results and errors are all posted to the main
    // thread.
    asset->loadValuesAsynchronously({ "tracks" }, [weak, asset, destinationPath, completion] {
        av::Error loadError;
        auto status = asset->statusOfValue("tracks", &loadError);
        auto fail = [completion](const Error& e) { foundation::dispatch::asyncMain([completion, e] { completion(std::nullopt, e); }); };
        // Only a loaded track list goes on. In the other states the loader's own error is
        // preferred, and the fixed text stands in when it has no message.
        switch (status) {
        case av::KeyValueStatus::Loaded:
            break;
        case av::KeyValueStatus::Unknown:
            fail(loadError.message.empty() ? errorWithText("Asset value is unkown.") : loadError);
            return;
        case av::KeyValueStatus::Failed:
            fail(loadError.message.empty() ? errorWithText("Asset values cannot be loaded asynchronously") : loadError);
            return;
        default:
            fail(loadError.message.empty() ? errorWithText("Asset value is default break.") : loadError);
            return;
        }
        // Still on the loader's thread: the tracks are known, no probe is left.
        noteProbe();
        auto tracks = asset->tracks();
        auto size = getVideoTrackDimensions(*asset);
        foundation::dispatch::asyncMain([weak, asset, destinationPath, completion, tracks, size] {
            auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
            if (!me)
                return;
            // A movie without a picture (no video track, or none after its rotation) can't be a
            // clip.
            if (tracks.empty() || size.width <= 0 || size.height <= 0) {
                completion(std::nullopt, errorWithText("Asset does not have valid track"));
                return;
            }
            // The product counts, not the sides. With a limit of 1920 x 1080, or 2,073,600 pixels,
            // an upright 1080 x 1920 movie sits exactly on it and stays as it is, while 3840 x
            // 2160 has 8,294,400 and is exported.
            if (std::abs(size.width * size.height) <= kMaxImportPixels) {
                // No path and no error tells the caller to go on with the source file.
                completion(std::nullopt, std::nullopt);
                return;
            }
            me->showCounter(me->m_preparingAssetIndex);
            // The destination has the same name for each transcode, so the movie of an earlier one
            // is removed before the export writes there.
            NRVFileUtils::nrv_deleteFileWithPath(destinationPath);
            auto session = av::ExportSession::make(asset, av::kExportPreset1920x1080);
            if (!session) {
                completion(std::nullopt, errorWithText("Asset does not have valid track"));
                return;
            }
            session->setOutputFileType(av::FileType::QuickTimeMovie);
            session->setOutputPath(destinationPath);
            // The block holds the session, which keeps it alive until the export is over. Status
            // and error are read before the change of thread, so the block on the main thread
            // needs only the copies.
            session->exportAsynchronously([session, destinationPath, completion] {
                auto status = session->status();
                auto error = session->error();
                foundation::dispatch::asyncMain([status, error, destinationPath, completion] {
                    switch (status) {
                    case av::ExportStatus::Completed:
                        completion(destinationPath, std::nullopt);
                        break;
                    case av::ExportStatus::Failed: {
                        // A full disk gets a text that tells the user what to do; other failures
                        // keep the session's error, with a general one when there is none.
                        if (error && av::isLowDiskError(*error))
                            completion(std::nullopt, errorWithText(kLowDiskText));
                        else
                            completion(std::nullopt, error ? *error : nrv_Error(-1));
                        break;
                    }
                    case av::ExportStatus::Cancelled:
                        completion(std::nullopt, error ? *error : nrv_Error(-1));
                        break;
                    default:
                        // Any other end still ends the run, with an error of its own.
                        foundation::logMessage("import: the export ended in an unexpected state");
                        completion(std::nullopt, nrv_Error(-1));
                        break;
                    }
                });
            });
        });
    });
}

// ---- Single video and stock movie ----------------------------------------------------------

void MNTAssetListViewController::checkAndProcessAssetWithAssetURL(const std::string& url, MNTImportSource source, bool deleteSource) {
    // Makes sure the tracks of a single movie can be read before a clip is made of it. Size and
    // picture are checked later, when createNewVideoClipWithAssetURL calls the transcode.
    auto asset = av::URLAsset::make(url);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    asset->loadValuesAsynchronously({ "tracks" }, [weak, asset, url, source, deleteSource] {
        av::Error loadError;
        bool loaded = asset->statusOfValue("tracks", &loadError) == av::KeyValueStatus::Loaded;
        foundation::dispatch::asyncMain([weak, url, source, deleteSource, loaded, loadError] {
            auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
            if (!me)
                return;
            if (!loaded) {
                me->finishRun(errorFromText(foundation::format("Video can't be loaded. Error: %s", loadError.message.c_str())), false);
                return;
            }
            // The stock flag is tested first because m_runItems may still hold items of an earlier
            // run, and the first of them would be marked as imported in place of the stock movie.
            std::string key = me->m_stockImport || me->m_runItems.empty() ? std::string() : me->m_runItems.front().key();
            me->addClipAndEndRun(url, source, deleteSource, false, key);
        });
    });
}

void MNTAssetListViewController::pixabayVideoImportViewControllerFinishedPickingAssetsSelectedVideoURLString(MNTPixabayVideoImportViewController&,
                                                                                                           const std::string& path) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The import starts after the stock screen has closed, so the progress overlay and any error
    // appear over this screen.
    dismissViewControllerAnimated(true, [weak, path] {
        auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
        if (!me)
            return;
        // Tested before m_importing is set, so there is no run to end here and the error is simply
        // shown.
        if (path.empty()) {
            ui::ProgressOverlay::showError(text("VIDEO CAN'T BE IMPORTED"));
            return;
        }
        // From here on the counter reads "1 of 1" and no item is remembered as imported. The flag
        // stays set until processAssets clears it at the next NEXT.
        me->m_stockImport = true;
        me->m_importing = true;
        me->m_preparingAssetIndex = 0;
        ui::ProgressOverlay::showWithStatus(text("IMPORTING"));
        std::string retimed = temporaryMoviePath("tempFile");
        // A frame lasts 20/600 of a second, which is 1/30, so the movie gets 30 frames a second.
        // The range from zero to indefinite takes in its whole length.
        MNTVideoHandler::changeFrameDurationTo(foundation::Time::make(20, 600), path, retimed, foundation::Time::zero(),
                                               foundation::Time::indefinite(), [weak, retimed](bool success, const std::optional<Error>& error) {
                                                   auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
                                                   if (!me)
                                                       return;
                                                   // Success is tested along with the error, so a
                                                   // retiming that fails without giving a reason still
                                                   // ends the run.
                                                   if (error || !success) {
                                                       me->finishRun(errorWithText("VIDEO CAN'T BE IMPORTED"), true);
                                                       return;
                                                   }
                                                   ui::ProgressOverlay::dismiss();
                                                   // The retimed file belongs to the app, so it is
                                                   // given away: moved into the project, or deleted
                                                   // once a smaller transcoded movie has replaced it.
                                                   me->checkAndProcessAssetWithAssetURL(retimed, MNTImportSource::StockDownload, true);
                                               });
    });
}

// ---- Downloads ----------------------------------------------------------------------------

sys::PhotoAssetRequestOptions MNTAssetListViewController::downloadOptions(bool video) {
    // Each download starts with the cancel flag cleared: a tap that no report consumed does not
    // stop a later download.
    m_imageRequestCancelled = false;
    // A new flag for each download, not a reset of the old one: its address also tells the
    // downloads apart, so a late report of an earlier download finds another flag in m_cancelFlag
    // and is ignored.
    m_cancelFlag = std::make_shared<std::atomic<bool>>(false);
    sys::PhotoAssetRequestOptions options;
    options.networkAccessAllowed = true;
    auto flag = m_cancelFlag;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The handler itself touches just the atomic flag and leaves the controller's fields to blocks
    // on the main thread, so it can be called on any thread.
    options.progressHandler = [weak, flag, video](double progress, bool& stop) {
        // Reads and clears in one step, so one tap stops one report and two reports at the same
        // time can't both take it.
        if (flag->exchange(false)) {
            // The report that finds the flag set stops its request and clears the flag.
            stop = true;
            foundation::dispatch::asyncMain([weak, flag] {
                auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
                if (me && me->m_cancelFlag == flag)
                    me->m_imageRequestCancelled = false;
            });
            return;
        }
        // The fraction is cut off, not rounded: 0.999 shows as 99, and 100 appears only when the
        // download is complete.
        const int percent = static_cast<int>(progress * 100);
        foundation::dispatch::asyncMain([weak, flag, percent, video] {
            auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
            // Reports already on their way when the user cancels are dropped here; otherwise they
            // would put the download text back on the overlay.
            if (!me || me->m_imageRequestCancelled || me->m_cancelFlag != flag)
                return;
            // Only the video text offers a tap, because overlayTouched does nothing during a photo
            // download.
            const std::string key = video ? "%d%% Downloading...\n\nTAP TO CANCEL" : "%d%% Downloading...";
            ui::ProgressOverlay::showWithStatus(foundation::format(text(key).c_str(), percent));
        });
    };
    return options;
}

void MNTAssetListViewController::downloadImageDataFromIcloudForAsset(const sys::PhotoAssetPtr& asset, DataCompletion completion) {
    m_imageRequestID = m_requests->requestImageData(*asset, downloadOptions(false), [completion](const std::optional<std::string>& data,
                                                                                                const sys::PhotoAssetRequestInfo& info) {
        // A cancelled request counts as failed even if data came with it, so the caller gets
        // either data or an error.
        if (info.cancelled || !data)
            completion(std::nullopt, info.orientation, downloadError(info));
        else
            completion(data, info.orientation, std::nullopt);
    });
}

void MNTAssetListViewController::downloadVideoDataFromIcloudForAsset(const sys::PhotoAssetPtr& asset, VideoCompletion completion) {
    // The number is kept so that overlayTouched can cancel this request. Both kinds of download
    // share the field, which is enough with one download at a time.
    m_imageRequestID = m_requests->requestVideo(*asset, downloadOptions(true), [completion](const std::optional<sys::PhotoVideoAsset>& video,
                                                                                           const sys::PhotoAssetRequestInfo& info) {
        if (info.cancelled || !video)
            completion(std::nullopt, downloadError(info));
        else
            completion(video, std::nullopt);
    });
}

void MNTAssetListViewController::overlayTouched() {
    // Only a library video's download can be cancelled (state 3); other steps run to their end.
    if (m_currentContentDownloadType != 3)
        return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    foundation::dispatch::asyncMain([weak] {
        auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
        // The state is tested again because the download may have ended between the tap and this
        // block; cancelling then would hit a request that is already over.
        if (!me || me->m_currentContentDownloadType != 3)
            return;
        // The cancel goes two ways: the request is cancelled directly, and the flag set below
        // makes the next progress report stop it as well. State 0 makes further taps do nothing,
        // and m_imageRequestCancelled silences the reports still waiting.
        me->m_requests->cancelRequest(me->m_imageRequestID);
        me->m_currentContentDownloadType = 0;
        me->m_imageRequestCancelled = true;
        if (me->m_cancelFlag)
            me->m_cancelFlag->store(true);
    });
}
