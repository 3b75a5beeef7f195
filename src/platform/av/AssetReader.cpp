/*
 * Pulls decoded samples out of a file asset, one buffer per call. AssetReader::make vets the
 * asset, addOutput ties an output to its reader, and startReading opens a video decoder or an
 * audio stream for each output. After that copyNextSampleBuffer does the work on the caller's
 * thread and reports the end or an error back to the reader, whose status it checks on entry.
 * Outputs and the time range must be set before startReading, which succeeds at most once per
 * reader.
 */
#include "av/AssetReader.hpp"

#include <algorithm>
#include <cmath>

#include "av/detail/AudioStream.hpp"
#include "av/detail/VideoDecoder.hpp"

namespace av {

using foundation::compare;

struct AssetReaderTrackOutput::Impl {
    std::unique_ptr<detail::VideoDecoder> video;
    std::unique_ptr<detail::AudioStream> audio;
    TimeRange range;
    int rate { 0 };
    int channels { 0 };
    // Counted per channel, not per value, so dividing by rate gives the offset of the next buffer
    // from the range's start.
    int64_t samplesRead { 0 };
    // -1 means the length is unknown, and reading goes on until the stream returns nothing.
    int64_t samplesTotal { -1 };
    bool done { false };
    std::vector<float> scratch;
};

std::shared_ptr<AssetReaderTrackOutput> AssetReaderTrackOutput::make(const AssetTrackPtr& track, ReaderOutputSettings settings) {
    auto o = std::shared_ptr<AssetReaderTrackOutput>(new AssetReaderTrackOutput());
    o->m_track = track;
    o->m_settings = settings;
    return o;
}

// Defaulted here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
AssetReaderTrackOutput::~AssetReaderTrackOutput() = default;

SampleBufferPtr AssetReaderTrackOutput::copyNextSampleBuffer() {
    if (!m_impl || m_impl->done || !m_reader || m_reader->status() != AssetReaderStatus::Reading)
        return nullptr;
    Impl& m = *m_impl;
    // Setting done makes later calls return at the top, so an output is counted once in the
    // reader's tally.
    auto finishOutput = [&]() -> SampleBufferPtr {
        m.done = true;
        m_reader->markOutputDone();
        return nullptr;
    };
    if (m.video) {
        auto f = m.video->nextFrame(m_settings.pixelFormat);
        if (!f) {
            m_reader->markFailed(f.error());
            return nullptr;
        }
        // A result without a buffer is the end of the stream, not an error.
        if (!f->buffer)
            return finishOutput();
        // The end is exclusive: with a range of 0 to 2 s, a frame at exactly 2 s ends the output.
        // A range without a numeric duration runs to the last frame.
        if (m.range.duration.isNumeric() && compare(f->time, m.range.end()) >= 0)
            return finishOutput();
        auto sb = std::make_shared<SampleBuffer>();
        sb->mediaType = MediaType::Video;
        sb->presentationTime = f->time;
        sb->duration = f->duration;
        sb->imageBuffer = f->buffer;
        return sb;
    }
    if (m.audio) {
        int64_t n = 1024;
        // With samplesTotal at 2500 the reads ask for 1024, 1024 and 452 samples, and the next
        // call finds n at 0 and finishes.
        if (m.samplesTotal >= 0)
            n = std::min<int64_t>(n, m.samplesTotal - m.samplesRead);
        if (n <= 0)
            return finishOutput();
        m.scratch.resize(static_cast<size_t>(n * m.channels));
        auto got = m.audio->read(m.scratch.data(), n);
        if (!got) {
            m_reader->markFailed(got.error());
            return nullptr;
        }
        if (got.value() <= 0)
            return finishOutput();
        auto sb = std::make_shared<SampleBuffer>();
        sb->mediaType = MediaType::Audio;
        // Times come from the running count, so they stay contiguous: at 48000 Hz, after one full
        // read, the second buffer starts 1024/48000 s into the range.
        sb->presentationTime = m.range.start + Time::make(m.samplesRead, m.rate);
        sb->duration = Time::make(got.value(), m.rate);
        sb->audioFormat = { m.rate, m.channels, m_settings.sampleFormat };
        size_t count = static_cast<size_t>(got.value() * m.channels);
        if (m_settings.sampleFormat == SampleFormat::Float32) {
            sb->audioData.assign(reinterpret_cast<const uint8_t*>(m.scratch.data()), reinterpret_cast<const uint8_t*>(m.scratch.data() + count));
        } else {
            sb->audioData.resize(count * 2);
            auto* dst = reinterpret_cast<int16_t*>(sb->audioData.data());
            // Clamping first keeps loud samples from overflowing 16 bits. 1.0 gives 32767, -1.0
            // gives -32767 and 0.5 gives 16384.
            for (size_t i = 0; i < count; ++i)
                dst[i] = static_cast<int16_t>(std::lround(std::clamp(m.scratch[i], -1.0f, 1.0f) * 32767.0f));
        }
        m.samplesRead += got.value();
        return sb;
    }
    return nullptr;
}

foundation::Result<std::shared_ptr<AssetReader>> AssetReader::make(const AssetPtr& asset) {
    if (!asset)
        return makeAVError(kAVErrorInvalidParameter, "No asset");
    // Asked first so that the caller gets the loading error itself and not the general message
    // below.
    if (auto url = std::dynamic_pointer_cast<URLAsset>(asset)) {
        if (auto e = url->loadError())
            return *e;
    }
    if (!asset->isReadable())
        return makeAVError(kAVErrorFileFormatNotRecognized, "The asset cannot be read");
    auto r = std::shared_ptr<AssetReader>(new AssetReader());
    r->m_asset = asset;
    return r;
}

AssetReader::~AssetReader() {
    // Outputs are shared and may outlive the reader. With the pointer cleared,
    // copyNextSampleBuffer returns null instead of using a destroyed reader.
    for (auto& o : m_outputs)
        o->m_reader = nullptr;
}

bool AssetReader::canAddOutput(const AssetReaderTrackOutputPtr& output) const {
    // The track must have a source path, and an output belongs to one reader at a time.
    return output && output->m_track && !output->m_track->source().path.empty() && m_status == AssetReaderStatus::Unknown &&
           !output->m_reader;
}

void AssetReader::addOutput(const AssetReaderTrackOutputPtr& output) {
    if (!canAddOutput(output))
        return;
    output->m_reader = this;
    m_outputs.push_back(output);
}

bool AssetReader::startReading() {
    if (m_status != AssetReaderStatus::Unknown)
        return false;
    TimeRange range = m_timeRange.isValid() ? m_timeRange : TimeRange::make(Time::zero(), m_asset->duration());
    for (auto& o : m_outputs) {
        // If a later output fails to open, the earlier ones keep their Impl, but they return null
        // because the status is Failed.
        o->m_impl = std::make_unique<AssetReaderTrackOutput::Impl>();
        auto& m = *o->m_impl;
        m.range = range;
        const TrackSource& src = o->m_track->source();
        if (o->m_track->mediaType() == MediaType::Video) {
            auto d = detail::VideoDecoder::open(src);
            if (!d) {
                markFailed(d.error());
                return false;
            }
            m.video = std::move(d.value());
            if (auto st = m.video->seekForSequential(range.start); !st) {
                markFailed(st.error());
                return false;
            }
        } else {
            m.rate = o->m_settings.sampleRate > 0 ? o->m_settings.sampleRate : o->m_track->sampleRate();
            m.channels = o->m_settings.channels > 0 ? o->m_settings.channels : std::max(1, o->m_track->channelCount());
            if (m.rate <= 0) {
                markFailed(makeAVError(kAVErrorDecodeFailed, "The audio track has no sample rate"));
                return false;
            }
            auto a = detail::AudioStream::open(src, range.start, m.rate, m.channels);
            if (!a) {
                markFailed(a.error());
                return false;
            }
            m.audio = std::move(a.value());
            Time end = foundation::minimum(range.end(), o->m_track->timeRange().end());
            Time d = end - range.start;
            // For a range of 1 to 5 s, a track ending at 3.5 s and 44100 Hz this gives 110250
            // samples. A start past the track's end gives 0, so the first call finishes.
            if (d.isNumeric())
                m.samplesTotal = std::max<int64_t>(0, static_cast<int64_t>(std::llround(d.seconds() * m.rate)));
        }
    }
    m_status = AssetReaderStatus::Reading;
    return true;
}

void AssetReader::cancelReading() {
    // Completed and Failed are final and stay as they are.
    if (m_status == AssetReaderStatus::Reading || m_status == AssetReaderStatus::Unknown)
        m_status = AssetReaderStatus::Cancelled;
}

void AssetReader::markFailed(Error e) {
    // The first error is kept, as later ones are often just its consequences.
    if (!m_error)
        m_error = std::move(e);
    m_status = AssetReaderStatus::Failed;
}

void AssetReader::markOutputDone() {
    // The reader completes when its last output ends, and a failure or cancellation is not
    // overwritten.
    if (++m_done >= m_outputs.size() && m_status == AssetReaderStatus::Reading)
        m_status = AssetReaderStatus::Completed;
}

foundation::Status checkFirstPictureDecodes(const AssetPtr& asset) {
    auto track = asset ? asset->firstTrackWithMediaType(MediaType::Video) : nullptr;
    if (!track)
        return makeAVError(kAVErrorNoVideoTrack, "The movie has no picture");
    auto reader = AssetReader::make(asset);
    if (!reader)
        return reader.error();
    auto output = AssetReaderTrackOutput::make(track);
    reader.value()->addOutput(output);
    if (!reader.value()->startReading())
        return reader.value()->error().value_or(makeAVError(kAVErrorDecodeFailed, "The movie cannot be read"));
    // A null buffer can also mean that the track ended without a frame. No error is set then,
    // hence the fallback.
    if (!output->copyNextSampleBuffer())
        return reader.value()->error().value_or(makeAVError(kAVErrorDecodeFailed, "The movie's pictures cannot be decoded"));
    reader.value()->cancelReading();
    return foundation::success();
}

}  // namespace av
