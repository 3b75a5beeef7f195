// Pictures and movies: a still picture written as a short movie, and frame grabs.
#include <cmath>
#include <cstring>

#include "av/AssetWriter.hpp"
#include "model/NRVImageRendering.hpp"
#include "av/ImageGenerator.hpp"
#include "draw/Image.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "imaging/Image.hpp"
#include "model/MNTConstants.hpp"
#include "model/NRVUtilities.hpp"
#include "model/UIImageExtras.hpp"

using foundation::Error;
using foundation::Size;
using foundation::Time;
namespace dispatch = foundation::dispatch;

namespace {

// The still movie's frame step: 20/600 s (30 frames a second).
constexpr int64_t kStillFrameStep = 20;
constexpr int32_t kStillTimescale = 600;

// Runs synchronously on the calling thread. A missing asset or generator gives null without
// touching the error; only a failed copy fills it. A caller that reports errors therefore needs a
// fallback of its own.
av::PixelBufferPtr grab(const av::AssetPtr& asset, const Time& time, const Size& size, std::optional<Error>* error = nullptr) {
    if (!asset)
        return nullptr;
    auto generator = av::ImageGenerator::make(asset);
    if (!generator)
        return nullptr;
    // Applies the track's own rotation, so a movie stored sideways gives an upright picture.
    generator->setAppliesPreferredTrackTransform(true);
    generator->setMaximumSize(size);
    auto picture = generator->copyImage(time);
    if (!picture) {
        if (error)
            *error = picture.error();
        return nullptr;
    }
    return picture.value();
}

}  // namespace

// Scales the picture so that its longer side equals the shorter side of the largest allowed
// output, keeping the shape. With an output limit of 1920 by 1080, a 2160 by 1080 picture gets the
// factor 0.5 and becomes 1080 by 540. Smaller pictures are enlarged by the same rule.
Size MNTVideoHandler::movieSizeForImageSize(const Size& size) {
    auto maxOutput = MNTConstants::getMaxOutputResolution();
    float target = static_cast<float>(std::min(maxOutput.width, maxOutput.height));
    float w = static_cast<float>(std::fabs(size.width)), h = static_cast<float>(std::fabs(size.height));
    float longer = std::max(w, h);
    // An empty picture would mean a division by zero below, so it gives an empty size instead.
    if (!(longer > 0))
        return { 0, 0 };
    float scale = target / longer;
    return { std::floor(w * scale), std::floor(h * scale) };
}

// Fractions of the size are cut off first, and the drawn picture must then have exactly that many
// pixels, because the row copy below takes w * 4 bytes for each of h rows.
av::PixelBufferPtr MNTVideoHandler::pixelBufferFromCGImage(const draw::Image& image, const Size& size) {
    int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    auto drawn = UIImageExtras::imageByScalingToSize(image, { static_cast<double>(w), static_cast<double>(h) });
    if (!drawn || drawn->pixelWidth() != w || drawn->pixelHeight() != h)
        return nullptr;
    auto buffer = av::PixelBuffer::create(av::PixelFormat::RGBA32, w, h);
    if (!buffer)
        return nullptr;
    auto bytes = drawn->rgbaBytes();
    // Copied row by row because the buffer's stride can be larger than w * 4, while the source
    // rows follow each other without padding.
    for (int y = 0; y < h; ++y)
        std::memcpy(buffer->plane(0) + static_cast<size_t>(y) * buffer->stride(0), bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4,
                    static_cast<size_t>(w) * 4);
    return buffer;
}

// Does its work on a background queue and returns at once; the result is the movie's path or an
// error.
void MNTVideoHandler::createVideoFromImageWithAssetWriter(const std::shared_ptr<const draw::Image>& image, const std::string& path, double duration,
                                                          URLCompletion completion) {
    dispatch::globalQueue(dispatch::Priority::High)->async([image, path, duration, completion] {
        auto failOnMain = [completion](Error error) {
            dispatch::asyncMain([completion, error] {
                if (completion)
                    completion(std::nullopt, error);
            });
        };
        if (!image) {
            failOnMain(av::makeAVError(av::kAVErrorInvalidParameter, "There is no picture"));
            return;
        }
        // The picture's size is in points; multiplied by its scale it gives pixels, so 100 points
        // at scale 3 count as 300.
        Size pixels { image->size().width * image->scale(), image->size().height * image->scale() };
        Size size = movieSizeForImageSize(pixels);
        // Whole units of 1/600 s, rounded down: 2.5 s becomes 1500, while 0.001 s becomes 0 and is
        // turned down below as having no length.
        Time end = Time::make(static_cast<int64_t>(std::trunc(duration * kStillTimescale)), kStillTimescale);
        if (foundation::files::exists(path) && !foundation::files::removeItem(path)) {
            if (completion)
                completion(std::nullopt, nrv_Error(NRVErrorCannotBeCreated));
            return;
        }
        if (!(end.value > 0)) {
            failOnMain(av::makeAVError(av::kAVErrorInvalidTimeRange, "The movie would have no length"));
            return;
        }
        auto made = av::AssetWriter::make(path, av::FileType::QuickTimeMovie);
        if (!made) {
            failOnMain(made.error());
            return;
        }
        auto writer = made.value();
        av::VideoOutputSettings settings;
        settings.width = static_cast<int>(size.width);
        settings.height = static_cast<int>(size.height);
        settings.frameRate = 30;
        auto input = av::AssetWriterInput::makeVideo(settings);
        auto adaptor = av::AssetWriterInputPixelBufferAdaptor::make(input);
        writer->addInput(input);
        if (!writer->startWriting()) {
            failOnMain(writer->error().value_or(av::makeAVError(av::kAVErrorWriteFailed, "The movie could not be written")));
            return;
        }
        // The session has to be open before the first frame is appended, and it can only be opened
        // once writing has started.
        writer->startSessionAtSourceTime(Time::zero());
        // Drawn once; the same buffer is appended at every frame time.
        auto frame = pixelBufferFromCGImage(*image, size);
        // Writing has already begun here, so the writer is cancelled before the error is reported.
        if (!frame) {
            writer->cancelWriting();
            failOnMain(av::makeAVError(av::kAVErrorInvalidParameter, "The picture could not be drawn"));
            return;
        }
        // The end time itself gets a frame when it falls on a step: for 2 s the times run 0, 20,
        // ... 1200, which is 61 appends. A refused append only ends the loop; the writer's status
        // after finishing decides what is reported.
        for (int64_t t = 0; t <= end.value; t += kStillFrameStep) {
            if (!adaptor->appendPixelBuffer(frame, Time::make(t, kStillTimescale)))
                break;
        }
        frame.reset();
        input->markAsFinished();
        writer->endSessionAtSourceTime(end);
        // Capturing the writer keeps it alive until its own callback has read the status, error
        // and path.
        writer->finishWriting([writer, completion] {
            auto status = writer->status();
            auto error = writer->error();
            auto url = writer->outputPath();
            dispatch::asyncMain([status, error, url, completion] {
                if (!completion)
                    return;
                if (status == av::AssetWriterStatus::Completed)
                    completion(url, std::nullopt);
                else
                    completion(std::nullopt, error.value_or(av::makeAVError(av::kAVErrorWriteFailed, "The movie could not be written")));
            });
        });
    });
}

// Blocks the caller while the frame is decoded and drops the reason of a failure; null is the only
// sign of it.
std::shared_ptr<const draw::Image> MNTVideoHandler::getUIImageOfVideoAsset(const av::AssetPtr& asset, const Time& time, const Size& size) {
    auto picture = grab(asset, time, size);
    return picture ? NRVImageRendering::imageFromPixelBuffer(*picture) : nullptr;
}

std::shared_ptr<const imaging::Image> MNTVideoHandler::getCIImageOfVideoAsset(const av::AssetPtr& asset, const Time& time, const Size& size) {
    auto picture = grab(asset, time, size);
    return picture ? imaging::Image::withPixelBuffer(picture) : nullptr;
}

// The counterpart that keeps decoding off the calling thread and passes the reason of a failure
// on.
void MNTVideoHandler::getImageOfVideoAsset(const av::AssetPtr& asset, const Time& time, const Size& size,
                                           std::function<void(const std::shared_ptr<const draw::Image>&, const std::optional<Error>&)> completion) {
    dispatch::globalQueue()->async([asset, time, size, completion] {
        std::optional<Error> error;
        auto picture = grab(asset, time, size, &error);
        // The picture can be missing without an error being set, for example with no asset or when
        // the conversion gives null; the fallback below covers those cases.
        auto image = picture ? NRVImageRendering::imageFromPixelBuffer(*picture) : nullptr;
        if (!image) {
            if (completion)
                completion(nullptr, error.value_or(av::makeAVError(av::kAVErrorDecodeFailed, "The picture could not be taken")));
            return;
        }
        dispatch::asyncMain([image, completion] {
            if (completion)
                completion(image, std::nullopt);
        });
    });
}
