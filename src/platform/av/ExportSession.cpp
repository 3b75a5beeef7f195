#include "av/ExportSession.hpp"

#include <chrono>
#include <condition_variable>
#include <map>

#include "av/AssetWriter.hpp"
#include "av/FrameSource.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Settings.hpp"

namespace av {

using foundation::compare;

namespace {
std::mutex g_settingsLock;
std::optional<EncoderSettings> g_override;

bool isX264Preset(const std::string& name) {
    static const char* const presets[] = { "ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow", "placebo" };
    for (auto* p : presets)
        if (name == p)
            return true;
    return false;
}
}  // namespace

EncoderSettings highestQualityEncoderSettings() {
    {
        std::lock_guard lock(g_settingsLock);
        if (g_override)
            return *g_override;
    }
    // From the settings file; out-of-range values keep the defaults.
    EncoderSettings s;
    auto& settings = foundation::Settings::shared();
    int64_t crf = settings.integerValue("export.highestQuality.crf", s.crf);
    if (crf >= 0 && crf <= 51)
        s.crf = static_cast<int>(crf);
    std::string preset = settings.stringValue("export.highestQuality.x264Preset", s.x264Preset);
    if (isX264Preset(preset))
        s.x264Preset = preset;
    int64_t bitRate = settings.integerValue("export.highestQuality.audioBitRate", s.audioBitRate);
    if (bitRate >= 32000 && bitRate <= 512000)
        s.audioBitRate = static_cast<int>(bitRate);
    return s;
}

void setHighestQualityEncoderSettings(const EncoderSettings& s) {
    std::lock_guard lock(g_settingsLock);
    g_override = s;
}

std::vector<std::string> ExportSession::allExportPresets() { return { kExportPresetHighestQuality }; }

std::vector<std::string> ExportSession::exportPresetsCompatibleWithAsset(const AssetPtr& asset) {
    if (!asset || !asset->isReadable())
        return {};
    return allExportPresets();
}

std::shared_ptr<ExportSession> ExportSession::make(const AssetPtr& asset, const std::string& presetName) {
    if (!asset || presetName != kExportPresetHighestQuality)
        return nullptr;
    auto s = std::shared_ptr<ExportSession>(new ExportSession());
    s->m_asset = asset;
    s->m_preset = presetName;
    s->m_settings = highestQualityEncoderSettings();
    return s;
}

ExportSession::~ExportSession() {
    if (m_thread.joinable())
        m_thread.detach();
}

std::optional<Error> ExportSession::error() const {
    std::lock_guard lock(m_lock);
    return m_error;
}

ExportSession::Stats ExportSession::stats() const {
    std::lock_guard lock(m_lock);
    return m_stats;
}

int64_t ExportSession::estimatedOutputFileLength() {
    auto comp = compositionForAsset(m_asset);
    TimeRange r = m_timeRange.isValid() ? m_timeRange : TimeRange::make(Time::zero(), comp->duration());
    double seconds = std::max(0.0, r.duration.seconds());
    Size size = m_videoComposition ? m_videoComposition->renderSize() : videoTrackDimensions(*comp);
    double fps = m_videoComposition && m_videoComposition->frameDuration().isNumeric() ? 1.0 / m_videoComposition->frameDuration().seconds() : 30;
    double videoBits = comp->firstTrackWithMediaType(MediaType::Video) ? size.width * size.height * fps * 0.1 : 0;
    double audioBits = comp->firstTrackWithMediaType(MediaType::Audio) ? m_settings.audioBitRate : 0;
    return static_cast<int64_t>(seconds * (videoBits + audioBits) / 8.0) + 4096;
}

void ExportSession::exportAsynchronously(std::function<void()> handler) {
    ExportStatus expected = ExportStatus::Unknown;
    if (!m_status.compare_exchange_strong(expected, ExportStatus::Waiting)) {
        // A session exports once.
        if (handler)
            foundation::dispatch::globalQueue()->async(std::move(handler));
        return;
    }
    m_handler = std::move(handler);
    auto self = shared_from_this();
    m_thread = std::thread([self] { self->run(); });
    m_thread.detach();
}

void ExportSession::cancelExport() { m_cancel = true; }

void ExportSession::finish(ExportStatus status, std::optional<Error> error) {
    {
        std::lock_guard lock(m_lock);
        m_error = std::move(error);
    }
    if (status == ExportStatus::Completed)
        m_progress = 1.0f;
    m_status = status;
    auto handler = std::move(m_handler);
    m_handler = nullptr;
    if (handler)
        handler();
}

namespace {
int64_t ceilFrames(const Time& duration, const Time& fd) {
    __int128 num = static_cast<__int128>(duration.value) * fd.timescale;
    __int128 den = static_cast<__int128>(duration.timescale) * fd.value;
    if (den <= 0)
        return 0;
    return static_cast<int64_t>((num + den - 1) / den);
}
int64_t samplesAt(const Time& d, int rate) {
    __int128 num = static_cast<__int128>(d.value) * rate * 2 + d.timescale;
    return static_cast<int64_t>(num / (static_cast<__int128>(d.timescale) * 2));
}
Error cancelledError() { return makeAVError(kAVErrorOperationCancelled, "The export was cancelled"); }
}  // namespace

void ExportSession::run() {
    auto started = std::chrono::steady_clock::now();
    m_status = ExportStatus::Exporting;
    if (auto url = std::dynamic_pointer_cast<URLAsset>(m_asset)) {
        if (auto e = url->loadError()) {
            finish(ExportStatus::Failed, *e);
            return;
        }
    }
    auto comp = compositionForAsset(m_asset);
    Time duration = comp->duration();
    TimeRange full = TimeRange::make(Time::zero(), duration);
    TimeRange range = m_timeRange.isValid() ? foundation::intersection(m_timeRange, full) : full;
    if (m_outputPath.empty()) {
        finish(ExportStatus::Failed, makeAVError(kAVErrorInvalidParameter, "No output path"));
        return;
    }
    if (!range.isValid() || !range.duration.isNumeric() || compare(range.duration, Time::zero()) <= 0) {
        finish(ExportStatus::Failed, makeAVError(kAVErrorInvalidTimeRange, "The time range to export is empty"));
        return;
    }
    bool hasVideo = false;
    for (auto& t : comp->compositionTracksWithMediaType(MediaType::Video))
        for (auto& s : t->segments())
            hasVideo = hasVideo || !s.empty;
    const EncoderSettings settings = m_settings;
    std::unique_ptr<AudioMixer> mixer;
    {
        auto made = AudioMixer::make(comp, m_audioMix, range, { settings.audioSampleRate, settings.audioChannels });
        if (!made) {
            finish(ExportStatus::Failed, made.error());
            return;
        }
        if (made.value()->hasAudio())
            mixer = std::move(made.value());
    }
    if (!hasVideo && !mixer) {
        finish(ExportStatus::Failed, makeAVError(kAVErrorNoDataCaptured, "There is nothing to export"));
        return;
    }
    std::shared_ptr<CompositionFrameSource> frames;
    if (hasVideo) {
        CompositionFrameSource::Options opts;
        opts.outputFormat = PixelFormat::YUV420BiPlanarVideoRange;
        auto made = CompositionFrameSource::make(comp, m_videoComposition, opts);
        if (!made) {
            finish(ExportStatus::Failed, made.error());
            return;
        }
        frames = std::move(made.value());
    }
    auto writerMade = AssetWriter::make(m_outputPath, m_fileType);
    if (!writerMade) {
        finish(ExportStatus::Failed, writerMade.error());
        return;
    }
    auto writer = writerMade.value();
    AssetWriterInputPtr videoInput, audioInput;
    Time fd = frames ? frames->frameDuration() : Time::make(1, 30);
    if (frames) {
        VideoOutputSettings vs;
        vs.width = static_cast<int>(frames->renderSize().width);
        vs.height = static_cast<int>(frames->renderSize().height);
        vs.crf = settings.crf;
        vs.x264Preset = settings.x264Preset;
        vs.frameRate = 1.0 / fd.seconds();
        vs.threads = settings.threads;
        videoInput = AssetWriterInput::makeVideo(vs);
        if (!m_videoComposition)
            if (auto first = comp->firstTrackWithMediaType(MediaType::Video))
                videoInput->setTransform(first->preferredTransform());
        writer->addInput(videoInput);
    }
    if (mixer) {
        audioInput = AssetWriterInput::makeAudio(AudioOutputSettings { settings.audioSampleRate, settings.audioChannels, settings.audioBitRate });
        writer->addInput(audioInput);
    }
    if (!writer->startWriting()) {
        finish(ExportStatus::Failed, writer->error().value_or(makeAVError(kAVErrorWriteFailed, "The movie could not be written")));
        return;
    }
    writer->startSessionAtSourceTime(range.start);
    writer->endSessionAtSourceTime(range.end());

    const int rate = settings.audioSampleRate, channels = settings.audioChannels;
    std::vector<float> audioBuf;
    int64_t audioDone = 0;
    std::optional<Error> failure;
    auto pumpAudio = [&](int64_t untilSample) -> bool {
        if (!mixer)
            return true;
        untilSample = std::min(untilSample, mixer->totalFrames());
        while (audioDone < untilSample) {
            int64_t n = std::min<int64_t>(untilSample - audioDone, 4096);
            audioBuf.resize(static_cast<size_t>(n * channels));
            auto got = mixer->read(audioBuf.data(), n);
            if (!got) {
                failure = got.error();
                return false;
            }
            if (got.value() <= 0)
                break;
            SampleBuffer sb;
            sb.mediaType = MediaType::Audio;
            sb.presentationTime = range.start + Time::make(audioDone, rate);
            sb.audioFormat = { rate, channels, SampleFormat::Float32 };
            sb.audioData.assign(reinterpret_cast<const uint8_t*>(audioBuf.data()),
                                reinterpret_cast<const uint8_t*>(audioBuf.data() + got.value() * channels));
            if (!audioInput->appendSampleBuffer(sb)) {
                failure = writer->error().value_or(makeAVError(kAVErrorWriteFailed, "The audio could not be written"));
                return false;
            }
            audioDone += got.value();
        }
        return true;
    };

    int64_t frameCount = frames ? ceilFrames(range.duration, fd) : 0;
    int64_t audioTotal = mixer ? mixer->totalFrames() : 0;
    if (frames) {
        // Pipeline: this thread encodes in order; a decoding thread feeds compositor requests to
        // worker threads. At most `window` requests are with the compositor and at most `ahead`
        // frames are in flight in all (decoded, composing, or composed and waiting): the composed
        // frames queued ahead keep the encoder busy while the decoder stalls (a seek, a loop back
        // to a source's start, a newly opened source).
        int maxConcurrent = frames->maximumConcurrentRequests();
        int window = std::max(2, std::min(foundation::dispatch::workerCount(), 8));
        if (maxConcurrent > 0)
            window = std::min(window, maxConcurrent);
        const int ahead = std::max(window, 32);
        struct Result {
            RequestOutcome outcome;
            PixelBufferPtr frame;
            std::optional<Error> error;
        };
        // Shared with the worker tasks, which may outlive a failed run by a moment.
        struct Shared {
            std::mutex mu;
            std::condition_variable cv;
            std::map<int64_t, Result> results;
            int inFlight = 0;
            int pending = 0;  // with the compositor
            bool abort = false;
            std::optional<Error> producerError;
        };
        auto sh = std::make_shared<Shared>();
        auto& mu = sh->mu;
        auto& cv = sh->cv;
        auto& results = sh->results;
        auto& producerError = sh->producerError;
        auto queue = foundation::dispatch::globalQueue(foundation::dispatch::Priority::High);
        std::thread producer([&, sh, frames, queue] {
            for (int64_t k = 0; k < frameCount; ++k) {
                {
                    std::unique_lock lock(sh->mu);
                    sh->cv.wait(lock, [&] { return sh->abort || (sh->inFlight < ahead && sh->pending < window) || m_cancel.load(); });
                    if (sh->abort || m_cancel)
                        break;
                    ++sh->inFlight;
                    ++sh->pending;
                }
                Time t = range.start + Time::make(fd.value * k, fd.timescale);
                auto set = frames->sourceFrames(t);
                if (!set) {
                    std::lock_guard lock(sh->mu);
                    sh->producerError = set.error();
                    --sh->inFlight;
                    --sh->pending;
                    sh->abort = true;
                    sh->cv.notify_all();
                    break;
                }
                queue->async([sh, frames, k, s = std::move(set.value())]() mutable {
                    frames->compose(std::move(s), [sh, k](RequestOutcome o, PixelBufferPtr f, std::optional<Error> e) {
                        std::lock_guard lock(sh->mu);
                        sh->results[k] = Result { o, std::move(f), std::move(e) };
                        --sh->pending;
                        sh->cv.notify_all();
                    });
                });
            }
        });
        PixelBufferPtr last;
        for (int64_t k = 0; k < frameCount; ++k) {
            Result r;
            {
                std::unique_lock lock(mu);
                cv.wait(lock, [&] { return results.count(k) || producerError || m_cancel.load(); });
                if (m_cancel || (producerError && !results.count(k)))
                    break;
                r = std::move(results[k]);
                results.erase(k);
                --sh->inFlight;
                cv.notify_all();
            }
            if (r.outcome == RequestOutcome::Failed) {
                failure = r.error.value_or(makeAVError(kAVErrorUnknown, "The compositor could not draw a frame"));
                break;
            }
            if (r.outcome == RequestOutcome::Composed)
                last = r.frame;
            if (!last) {
                // A cancelled first frame: black.
                last = PixelBuffer::create(PixelFormat::YUV420BiPlanarVideoRange, static_cast<int>(frames->renderSize().width),
                                           static_cast<int>(frames->renderSize().height));
                if (last)
                    last->fill(0, 0, 0);
            }
            Time t = range.start + Time::make(fd.value * k, fd.timescale);
            SampleBuffer sb;
            sb.mediaType = MediaType::Video;
            sb.presentationTime = t;
            sb.imageBuffer = last;
            if (!videoInput->appendSampleBuffer(sb)) {
                failure = writer->error().value_or(makeAVError(kAVErrorWriteFailed, "The video could not be written"));
                break;
            }
            Time next = Time::make(fd.value * (k + 1), fd.timescale);
            if (!pumpAudio(samplesAt(next, rate) + rate / 10))
                break;
            {
                std::lock_guard lock(m_lock);
                m_stats.framesWritten = k + 1;
            }
            m_progress = static_cast<float>(k + 1) / static_cast<float>(frameCount);
        }
        {
            std::lock_guard lock(mu);
            sh->abort = true;
            if (producerError && !failure)
                failure = producerError;
            cv.notify_all();
        }
        producer.join();
        if (failure || m_cancel)
            frames->cancelAll();
        // Wait for requests still with the compositor (they reference this frame).
        {
            std::unique_lock lock(mu);
            cv.wait_for(lock, std::chrono::seconds(30), [&] { return sh->pending <= 0; });
            results.clear();
        }
    }
    if (!failure && !m_cancel && mixer) {
        while (audioDone < audioTotal && !m_cancel) {
            if (!pumpAudio(audioDone + rate))
                break;
            if (!frames)
                m_progress = static_cast<float>(audioDone) / static_cast<float>(std::max<int64_t>(audioTotal, 1));
        }
    }
    {
        std::lock_guard lock(m_lock);
        m_stats.audioFramesWritten = audioDone;
    }
    if (m_cancel) {
        writer->cancelWriting();
        finish(ExportStatus::Cancelled, cancelledError());
        return;
    }
    if (failure) {
        writer->cancelWriting();
        finish(ExportStatus::Failed, failure);
        return;
    }
    if (videoInput)
        videoInput->markAsFinished();
    if (audioInput)
        audioInput->markAsFinished();
    auto st = writer->finishWritingAndWait();
    {
        std::lock_guard lock(m_lock);
        m_stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    if (m_cancel) {
        foundation::files::removeItem(m_outputPath).ok();
        finish(ExportStatus::Cancelled, cancelledError());
        return;
    }
    if (st != AssetWriterStatus::Completed) {
        finish(ExportStatus::Failed, writer->error().value_or(makeAVError(kAVErrorWriteFailed, "The movie could not be written")));
        return;
    }
    finish(ExportStatus::Completed, std::nullopt);
}

}  // namespace av
