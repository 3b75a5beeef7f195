// Reverse: the frames of a movie in reverse order at the forward frame times, and its sound as
// one reversed stream. Frames are decoded a few at a time from the end backwards, so memory stays
// small whatever the length; the sound (one channel, 16-bit) is held whole.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "av/AssetReader.hpp"
#include "av/AssetWriter.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "engine/MNTVideoHandlerSlots.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"

using foundation::Error;
using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;
using namespace mntvideohandler;

namespace {

// The most decoded frames a pass holds at once. A larger value opens fewer readers but needs more
// memory.
constexpr int kFramesPerPass = 5;

// Progress state, read by the timer on the main thread while the feeders change it.
struct ReverseProgress {
    // Guards all the fields below, which the worker, both feeders and the timer touch from
    // different threads.
    std::mutex lock;
    MNTVideoHandler::ProgressBlock block;
    // The two totals are set to one more than the buffers counted so far, so 99 frames give 100
    // and the fraction written stops at 99/100 until the completion reports the end.
    size_t videoTimes { 0 };
    size_t audioTimes { 0 };
    size_t videoWritten { 0 };
    size_t audioWritten { 0 };
    bool hasAudio { false };
};

// A single state for the whole process; each new reverse resets it rather than getting its own.
ReverseProgress& progressState() {
    static ReverseProgress p;
    return p;
}

// One run: the writer and what the two feeders share.
struct ReverseRun {
    av::AssetWriterPtr writer;
    av::AssetWriterInputPtr videoInput;
    // Stays null when there is no sound to write.
    av::AssetWriterInputPtr audioInput;
    // Guards the two finished flags and the failure, which both feeders change. The writer and
    // inputs are set before the feeders start and are not replaced afterwards.
    std::mutex lock;
    bool videoFinished { false };
    bool audioFinished { false };
    std::optional<Error> failure;
    MNTVideoHandler::URLCompletion completion;
    std::string outputPath;
};

// Ends the run on the main thread. The timer is stopped before the completion runs, and the slots
// lock is released by then, so a completion that starts another movie operation can take that lock
// again.
void complete(const std::shared_ptr<ReverseRun>& run, std::optional<std::string> url, std::optional<Error> error) {
    dispatch::asyncMain([run, url, error] {
        {
            std::lock_guard lock(slots().lock);
            if (slots().progressTimer)
                slots().progressTimer->invalidate();
        }
        if (run->completion)
            run->completion(url, error);
    });
}

// Called by each feeder when it is done; the second one to arrive finishes the file.
void finishRecording(const std::shared_ptr<ReverseRun>& run, bool video, std::optional<Error> failure) {
    // Both values are copied out under the lock, so that the writer is cancelled or finished
    // without holding it.
    bool both = false;
    std::optional<Error> error;
    {
        std::lock_guard lock(run->lock);
        (video ? run->videoFinished : run->audioFinished) = true;
        // The first failure is kept; a later one from the other feeder is often just a result of
        // it.
        if (failure && !run->failure)
            run->failure = failure;
        // Setting the flag and testing both happen under one lock, so of two feeders arriving
        // together only the later one sees both set and goes on to end the file.
        both = run->videoFinished && run->audioFinished;
        error = run->failure;
    }
    if (!both)
        return;
    // A failure in either the picture or the sound discards the whole movie.
    if (error) {
        run->writer->cancelWriting();
        complete(run, std::nullopt, error);
        return;
    }
    // The callback holds the run, which keeps the writer and the completion alive until the file
    // is closed.
    run->writer->finishWriting([run] {
        if (run->writer->status() == av::AssetWriterStatus::Completed)
            complete(run, run->outputPath, std::nullopt);
        else
            complete(run, std::nullopt, run->writer->error().value_or(av::makeAVError(av::kAVErrorWriteFailed, "The movie could not be written")));
    });
}

Error writerError(const std::shared_ptr<ReverseRun>& run) {
    return run->writer->error().value_or(av::makeAVError(av::kAVErrorWriteFailed, "The movie could not be written"));
}

// Writes the frames last first; the j-th written frame takes the time of source frame j.
void feedVideo(const std::shared_ptr<ReverseRun>& run, const av::AssetPtr& source, const av::AssetTrackPtr& track, const std::vector<Time>& times) {
    const int64_t frames = static_cast<int64_t>(times.size());
    int64_t written = 0;
    std::optional<Error> failure;
    for (int64_t hi = frames - 1; hi >= 0 && !failure; hi -= kFramesPerPass) {
        // The last window may be shorter: with hi = 1 the start would be -3 and is raised to 0.
        int64_t lo = std::max<int64_t>(hi - kFramesPerPass + 1, 0);
        // A reader runs once, forwards, over a range fixed before it starts, so each window needs
        // a new one.
        auto readerMade = av::AssetReader::make(source);
        if (!readerMade) {
            failure = readerMade.error();
            break;
        }
        auto reader = readerMade.value();
        // The pass reads from its first frame to the next pass's first frame (the last pass to
        // the end of the track).
        Time windowEnd = hi + 1 < frames ? times[static_cast<size_t>(hi + 1)] : track->timeRange().end();
        reader->setTimeRange(TimeRange::fromTimeToTime(times[static_cast<size_t>(lo)], windowEnd));
        auto output = av::AssetReaderTrackOutput::make(track, { av::PixelFormat::YUV420BiPlanarVideoRange });
        reader->addOutput(output);
        if (!reader->startReading()) {
            failure = reader->error().value_or(av::makeAVError(av::kAVErrorDecodeFailed, "The movie could not be read"));
            break;
        }
        std::vector<av::SampleBufferPtr> taken;
        for (int64_t k = lo; k <= hi; ++k) {
            auto sample = output->copyNextSampleBuffer();
            if (!sample)
                break;
            taken.push_back(std::move(sample));
        }
        // The wanted frames are in hand, so decoding stops here even if the window holds more.
        reader->cancelReading();
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            // The times are changed on a copy, which leaves the sample that was read as it is.
            av::SampleBuffer copy = **it;
            // Taking the forward times in order keeps an uneven rhythm: frames A, B, C at 0, 1 and
            // 3 are written as C at 0, B at 1 and A at 3. The minimum keeps the index within the
            // list.
            copy.presentationTime = times[static_cast<size_t>(std::min(written, frames - 1))];
            // The source's decode time belongs to the forward order and would contradict the new
            // presentation time.
            copy.decodeTime = Time::invalid();
            if (!run->videoInput->appendSampleBuffer(copy)) {
                failure = writerError(run);
                break;
            }
            // Counted only after the append succeeded, because this number also picks the next
            // frame's time.
            ++written;
            std::lock_guard lock(progressState().lock);
            progressState().videoWritten = static_cast<size_t>(written);
        }
    }
    // Reached after a failure too: the other feeder may be waiting for this one to report before
    // the run can end.
    run->videoInput->markAsFinished();
    finishRecording(run, true, failure);
}

// The whole sound reversed sample by sample, cut back into buffers of the forward sizes (in
// reverse order) at contiguous times.
void feedAudio(const std::shared_ptr<ReverseRun>& run, std::vector<av::SampleBufferPtr> buffers) {
    std::optional<Error> failure;
    if (!buffers.empty()) {
        // The first buffer's format is applied to the whole stream.
        const av::AudioFormat format = buffers.front()->audioFormat;
        std::vector<int16_t> samples;
        size_t total = 0;
        for (auto& b : buffers)
            total += b->audioData.size() / sizeof(int16_t);
        // Reserving the full length up front avoids regrowing, which would briefly hold the sound
        // twice more.
        samples.reserve(total);
        for (auto& b : buffers) {
            size_t n = b->audioData.size() / sizeof(int16_t);
            size_t at = samples.size();
            samples.resize(at + n);
            std::memcpy(samples.data() + at, b->audioData.data(), n * sizeof(int16_t));
        }
        // This also flips the channels inside a frame: L1 R1 L2 R2 turns into R2 L2 R1 L1. The
        // loop below turns each frame round again, giving L2 R2 L1 R1. With one channel nothing
        // more is needed.
        std::reverse(samples.begin(), samples.end());
        // The reversed sound starts where the forward sound did, which keeps a late start relative
        // to the picture.
        const Time start = buffers.front()->presentationTime.isNumeric() ? buffers.front()->presentationTime : Time::zero();
        // At least 1, since it is used as a divisor below.
        const int channels = std::max(format.channels, 1);
        // The first offset counts samples and finds the data; the second counts frames across all
        // channels and gives the time.
        size_t offset = 0;
        int64_t frameOffset = 0;
        for (size_t i = 0; i < buffers.size(); ++i) {
            // Walks the sizes from the back: forward buffers of 1024, 1024 and 512 mono samples
            // are written as 512, 1024 and 1024, starting at frames 0, 512 and 1536.
            const auto& forward = *buffers[buffers.size() - 1 - i];
            size_t n = forward.audioData.size() / sizeof(int16_t);
            if (channels > 1) {
                // Whole frames keep their channel order.
                for (size_t f = 0; f + channels <= n; f += channels)
                    std::reverse(samples.begin() + static_cast<std::ptrdiff_t>(offset + f),
                                 samples.begin() + static_cast<std::ptrdiff_t>(offset + f + channels));
            }
            av::SampleBuffer sb;
            sb.mediaType = av::MediaType::Audio;
            sb.audioFormat = format;
            // Computed from the frames written so far rather than by adding up durations, so
            // rounding can't open gaps between buffers.
            sb.presentationTime = start + Time::make(frameOffset, format.sampleRate > 0 ? format.sampleRate : 1);
            sb.decodeTime = Time::invalid();
            // Taken now, because the buffer behind this reference is released further down.
            sb.duration = forward.duration;
            sb.audioData.resize(n * sizeof(int16_t));
            std::memcpy(sb.audioData.data(), samples.data() + offset, n * sizeof(int16_t));
            offset += n;
            frameOffset += static_cast<int64_t>(n) / channels;
            // Buffers freed as they go keep the peak near one copy of the sound.
            buffers[buffers.size() - 1 - i].reset();
            if (!run->audioInput->appendSampleBuffer(sb)) {
                failure = writerError(run);
                break;
            }
            std::lock_guard lock(progressState().lock);
            progressState().audioWritten = i + 1;
        }
    }
    // As with the picture, the input is closed and the feeder reports whether or not an append
    // failed.
    run->audioInput->markAsFinished();
    finishRecording(run, false, failure);
}

}  // namespace

// Weighs picture and sound by their totals. With 150 of 300 frames and 20 of 100 sound buffers
// written, the result is 0.75 * 0.5 + 0.25 * 0.2 = 0.425.
void MNTVideoHandler::reverseProgressBlockUpdate() {
    auto& p = progressState();
    MNTVideoHandler::ProgressBlock block;
    float progress = 0;
    {
        std::lock_guard lock(p.lock);
        block = p.block;
        float nv = static_cast<float>(p.videoTimes), na = static_cast<float>(p.audioTimes);
        // Until the scans have delivered the totals that are needed, the block is given 0. This
        // also keeps the sum used as a divisor above zero.
        bool ready = p.videoTimes > 0 && (!p.hasAudio || p.audioTimes > 0);
        if (ready) {
            float all = nv + na;
            float fv = nv > 0 ? static_cast<float>(p.videoWritten) / nv : 0;
            float fa = na > 0 ? static_cast<float>(p.audioWritten) / na : 0;
            progress = (nv / all) * fv + (na / all) * fa;
        }
    }
    // The block is called from a later main-thread turn, after the lock is gone, so it can't hold
    // up the feeders.
    if (block)
        dispatch::asyncMain([block, progress] { block(progress); });
}

// Returns at once. On a background queue it scans the frame times and the sound, sets up the
// writer and then hands over to the two feeders; the completion is called on the main thread.
void MNTVideoHandler::reverseVideo(const std::string& sourcePath, ProgressBlock progressBlock, URLCompletion completion) {
    {
        auto& p = progressState();
        // The old counts are cleared before the timer starts, otherwise its first calls would show
        // the progress of the previous run.
        std::lock_guard lock(p.lock);
        p.block = std::move(progressBlock);
        p.videoTimes = p.audioTimes = p.videoWritten = p.audioWritten = 0;
        p.hasAudio = false;
    }
    auto timer = dispatch::Timer::scheduled(0.25, true, [](dispatch::Timer&) { reverseProgressBlockUpdate(); });
    {
        std::lock_guard lock(slots().lock);
        // The slot holds one timer, so the one left there by an earlier operation is stopped
        // before it is replaced.
        if (slots().progressTimer)
            slots().progressTimer->invalidate();
        slots().progressTimer = timer;
    }
    auto run = std::make_shared<ReverseRun>();
    run->completion = std::move(completion);
    dispatch::globalQueue(dispatch::Priority::High)->async([run, sourcePath] {
        // The folder has to exist before the writer opens its file in it. Each run asks for the
        // same file name, so the result of an earlier reverse is removed next.
        ensureTemporaryFolder();
        run->outputPath = temporaryMoviePath("reversedTempFile");
        (void)foundation::files::removeItem(run->outputPath);
        auto source = av::URLAsset::make(sourcePath);
        auto videoTrack = source->firstTrackWithMediaType(av::MediaType::Video);
        if (!videoTrack) {
            // The asset's own load error says more than the missing track and is preferred when
            // there is one.
            complete(run, std::nullopt, source->loadError().value_or(av::makeAVError(av::kAVErrorNoVideoTrack, "The movie has no picture")));
            return;
        }
        auto audioTrack = source->firstTrackWithMediaType(av::MediaType::Audio);

        // Scans: the frame times, and the sound as one-channel 16-bit buffers.
        std::vector<Time> videoTimes;
        {
            // Goes through every frame just for its time; the samples are dropped at once, so this
            // scan needs little memory.
            auto reader = av::AssetReader::make(source);
            if (!reader) {
                complete(run, std::nullopt, reader.error());
                return;
            }
            auto output = av::AssetReaderTrackOutput::make(videoTrack, { av::PixelFormat::YUV420BiPlanarVideoRange });
            reader.value()->addOutput(output);
            if (!reader.value()->startReading()) {
                complete(run, std::nullopt, reader.value()->error().value_or(av::makeAVError(av::kAVErrorDecodeFailed, "The movie could not be read")));
                return;
            }
            while (auto sample = output->copyNextSampleBuffer()) {
                videoTimes.push_back(sample->presentationTime);
                std::lock_guard lock(progressState().lock);
                progressState().videoTimes = videoTimes.size() + 1;
            }
            // The loop ends the same way at the end of the track and on a read error; only the
            // status tells them apart. Without this test a damaged movie would be reversed in
            // part.
            if (reader.value()->status() == av::AssetReaderStatus::Failed) {
                complete(run, std::nullopt, reader.value()->error().value_or(av::makeAVError(av::kAVErrorDecodeFailed, "The movie could not be read")));
                return;
            }
        }
        // The writer needs at least one frame, and the progress needs a total above zero.
        if (videoTimes.empty()) {
            complete(run, std::nullopt, av::makeAVError(av::kAVErrorNoDataCaptured, "The movie has no frames"));
            return;
        }
        std::vector<av::SampleBufferPtr> audioBuffers;
        if (audioTrack) {
            {
                std::lock_guard lock(progressState().lock);
                // From here on the progress waits for the sound's total too.
                progressState().hasAudio = true;
            }
            auto reader = av::AssetReader::make(source);
            if (!reader) {
                complete(run, std::nullopt, reader.error());
                return;
            }
            av::ReaderOutputSettings settings;
            // The audio feeder reads the bytes as 16-bit integers, so this sample format and its
            // copying belong together.
            settings.channels = 1;
            settings.sampleFormat = av::SampleFormat::Int16;
            auto output = av::AssetReaderTrackOutput::make(audioTrack, settings);
            reader.value()->addOutput(output);
            if (!reader.value()->startReading()) {
                complete(run, std::nullopt, reader.value()->error().value_or(av::makeAVError(av::kAVErrorDecodeFailed, "The sound could not be read")));
                return;
            }
            while (auto sample = output->copyNextSampleBuffer()) {
                audioBuffers.push_back(std::move(sample));
                std::lock_guard lock(progressState().lock);
                progressState().audioTimes = audioBuffers.size() + 1;
            }
            if (reader.value()->status() == av::AssetReaderStatus::Failed) {
                complete(run, std::nullopt, reader.value()->error().value_or(av::makeAVError(av::kAVErrorDecodeFailed, "The sound could not be read")));
                return;
            }
        }

        auto writer = av::AssetWriter::make(run->outputPath, av::FileType::QuickTimeMovie);
        if (!writer) {
            complete(run, std::nullopt, writer.error());
            return;
        }
        run->writer = writer.value();
        av::VideoOutputSettings vs;
        // The stored size, before rotation; the transform set below turns the picture on display
        // just as in the source.
        vs.width = static_cast<int>(videoTrack->naturalSize().width);
        vs.height = static_cast<int>(videoTrack->naturalSize().height);
        // An unknown rate leaves the setting at its default.
        if (videoTrack->nominalFrameRate() > 0)
            vs.frameRate = videoTrack->nominalFrameRate();
        run->videoInput = av::AssetWriterInput::makeVideo(vs);
        run->videoInput->setTransform(videoTrack->preferredTransform());
        run->videoInput->setExpectsMediaDataInRealTime(false);
        run->writer->addInput(run->videoInput);
        // A sound track that yields no buffers is treated like no sound at all.
        bool withAudio = !audioBuffers.empty();
        if (withAudio) {
            run->audioInput = av::AssetWriterInput::makeAudio();
            run->audioInput->setExpectsMediaDataInRealTime(false);
            run->writer->addInput(run->audioInput);
        } else {
            // No audio feeder will run to set this flag, and without it the run would never end.
            // The video feeder has not started yet, so no lock is needed.
            run->audioFinished = true;
        }
        if (!run->writer->startWriting()) {
            complete(run, std::nullopt, writerError(run));
            return;
        }
        run->writer->startSessionAtSourceTime(Time::zero());

        // Picture and sound each get a queue of their own, so that both inputs are fed side by
        // side and neither has to wait for the other to end.
        auto videoQueue = dispatch::makeSerialQueue("videoMediaInputQueue");
        videoQueue->async([run, source, videoTrack, videoTimes = std::move(videoTimes)] { feedVideo(run, source, videoTrack, videoTimes); });
        if (withAudio) {
            auto audioQueue = dispatch::makeSerialQueue("mediaInputQueue2");
            // Mutable, so that the buffers can be moved on to the feeder instead of being copied
            // and kept alive by this closure.
            audioQueue->async([run, buffers = std::move(audioBuffers)]() mutable { feedAudio(run, std::move(buffers)); });
        }
    });
}
