#include "av/ExportSession.hpp"

#include <malloc.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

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

Size exportPresetOutputSize(const std::string& presetName, const Size& displaySize) {
    double w = std::fabs(displaySize.width), h = std::fabs(displaySize.height);
    if (presetName != kExportPreset1920x1080 || w <= 0 || h <= 0)
        return { w, h };
    const bool landscape = w >= h;
    const double maxW = landscape ? 1920 : 1080, maxH = landscape ? 1080 : 1920;
    double scale = std::min({ 1.0, maxW / w, maxH / h });
    auto even = [](double v) { return std::max(2.0, 2.0 * std::floor(v / 2.0 + 1e-9)); };
    return { even(w * scale), even(h * scale) };
}

bool isLowDiskError(const Error& error) {
    for (const Error* e = &error; e; e = e->underlying.get()) {
        if (e->domain != foundation::kPOSIXErrorDomain)
            continue;
        if (e->code == 28 || e->code == 34 || e->code == ENOSPC || e->code == EDQUOT)
            return true;
    }
    return false;
}

std::vector<std::string> ExportSession::allExportPresets() { return { kExportPresetHighestQuality, kExportPreset1920x1080 }; }

std::vector<std::string> ExportSession::exportPresetsCompatibleWithAsset(const AssetPtr& asset) {
    if (!asset || !asset->isReadable())
        return {};
    return allExportPresets();
}

std::shared_ptr<ExportSession> ExportSession::make(const AssetPtr& asset, const std::string& presetName) {
    if (!asset || (presetName != kExportPresetHighestQuality && presetName != kExportPreset1920x1080))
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
    // H.264 at the preset's quality: about 0.3 bits a pixel on detailed HD pictures (the reference
    // project's overlay and fractal), 0.16 on plain test patterns; 0.5 leaves a margin above both.
    constexpr double kBitsPerPixel = 0.5;
    double videoBits = comp->firstTrackWithMediaType(MediaType::Video) ? size.width * size.height * fps * kBitsPerPixel : 0;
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

// One export's working state, from setup to teardown: what it reads, what it writes, and how far
// the audio has been written.
struct ExportSession::Run {
    ExportSession& session;
    MutableCompositionPtr composition;
    TimeRange range;
    EncoderSettings settings;
    std::unique_ptr<AudioMixer> mixer;
    std::shared_ptr<CompositionFrameSource> frames;
    std::shared_ptr<AssetWriter> writer;
    AssetWriterInputPtr videoInput, audioInput;
    Time frameDuration { Time::make(1, 30) };
    // A sized preset without a video composition: the frames' size before the track's transform,
    // and that transform for the scaled frames.
    Size presetFrameSize;
    AffineTransform presetTransform;
    std::vector<float> audioBuffer;
    int64_t audioDone { 0 };
    std::optional<Error> failure;
    // While the video is written, the audio is mixed and encoded on a thread of its own (the AAC
    // encoder takes about a twentieth of the movie's length, which would hold up the thread that
    // feeds x264), kept half a second ahead of the video so the file stays interleaved.
    std::thread audioThread;
    std::mutex audioLock;
    std::condition_variable audioWake;
    int64_t audioTarget { 0 };
    bool videoEnded { false };
    std::atomic<bool> audioFailed { false };
    std::optional<Error> audioFailure;

    // Checks the request and opens the mixer, the frame source and the writer.
    std::optional<Error> setUp();
    // Writes the mixed audio up to the sample; false on a failure (kept in `error`).
    bool pumpAudio(int64_t untilSample, std::optional<Error>& error);
    void startAudioThread();
    // Lets the audio thread write up to the sample.
    void audioUpTo(int64_t untilSample);
    // Ends the audio thread and takes over its failure (writeRemainingAudio writes the rest).
    void joinAudioThread();
    // Decodes, composes and encodes every frame in order.
    void writeVideo();
    void writeRemainingAudio();
    // Ends the writer and reports the final status.
    void finish(std::chrono::steady_clock::time_point started);

private:
    std::optional<Error> openAudio();
    std::optional<Error> openFrames();
    std::optional<Error> openWriter();
    void sizeForPreset();
    void addVideoInput();
    bool appendFrame(int64_t index, const PixelBufferPtr& frame);
};

std::optional<Error> ExportSession::Run::setUp() {
    if (auto url = std::dynamic_pointer_cast<URLAsset>(session.m_asset))
        if (auto e = url->loadError())
            return *e;
    composition = compositionForAsset(session.m_asset);
    TimeRange full = TimeRange::make(Time::zero(), composition->duration());
    range = session.m_timeRange.isValid() ? foundation::intersection(session.m_timeRange, full) : full;
    if (session.m_outputPath.empty())
        return makeAVError(kAVErrorInvalidParameter, "No output path");
    if (!range.isValid() || !range.duration.isNumeric() || compare(range.duration, Time::zero()) <= 0)
        return makeAVError(kAVErrorInvalidTimeRange, "The time range to export is empty");
    settings = session.m_settings;
    if (auto e = openAudio())
        return e;
    if (auto e = openFrames())
        return e;
    if (!frames && !mixer)
        return makeAVError(kAVErrorNoDataCaptured, "There is nothing to export");
    if (!frames && session.m_videoComposition)
        return makeAVError(kAVErrorNoVideoTrack, "The movie to export has no picture");
    return openWriter();
}

std::optional<Error> ExportSession::Run::openAudio() {
    auto made = AudioMixer::make(composition, session.m_audioMix, range, { settings.audioSampleRate, settings.audioChannels });
    if (!made)
        return made.error();
    if (made.value()->hasAudio())
        mixer = std::move(made.value());
    return std::nullopt;
}

std::optional<Error> ExportSession::Run::openFrames() {
    bool hasVideo = false;
    for (auto& t : composition->compositionTracksWithMediaType(MediaType::Video))
        for (auto& s : t->segments())
            hasVideo = hasVideo || !s.empty;
    if (!hasVideo)
        return std::nullopt;
    CompositionFrameSource::Options opts;
    opts.outputFormat = PixelFormat::YUV420BiPlanarVideoRange;
    opts.prepareNextSegments = true;
    opts.repeatedSourceCacheBytes = size_t { 512 } << 20;
    opts.idleDecoding = true;
    if (!session.m_videoComposition && session.m_preset == kExportPreset1920x1080)
        sizeForPreset();
    opts.renderSize = presetFrameSize;
    auto made = CompositionFrameSource::make(composition, session.m_videoComposition, opts);
    if (!made)
        return made.error();
    frames = std::move(made.value());
    frameDuration = frames->frameDuration();
    // The first frame's decoders open while the writer and its encoder are set up.
    frames->prepareFramesAt(range.start);
    return std::nullopt;
}

void ExportSession::Run::sizeForPreset() {
    auto first = composition->firstTrackWithMediaType(MediaType::Video);
    if (!first)
        return;
    Size natural = first->naturalSize();
    AffineTransform t = first->preferredTransform();
    Size shown = foundation::applyTransform(foundation::Rect::make(0, 0, natural.width, natural.height), t).size;
    Size out = exportPresetOutputSize(session.m_preset, shown);
    if (natural.width <= 0 || natural.height <= 0 || shown.width <= 0 || shown.height <= 0)
        return;
    // The frames keep their stored orientation: a quarter turn swaps the sides.
    bool quarterTurn = std::fabs(t.a) < std::fabs(t.b);
    presetFrameSize = quarterTurn ? Size { out.height, out.width } : out;
    // The transform of the scaled frames: back to the old frame, the old transform, then the
    // display's own scale (its translation is in display points, so it scales too).
    auto toOld = AffineTransform::makeScale(natural.width / presetFrameSize.width, natural.height / presetFrameSize.height);
    auto toNew = AffineTransform::makeScale(out.width / shown.width, out.height / shown.height);
    presetTransform = toOld.concat(t).concat(toNew);
}

void ExportSession::Run::addVideoInput() {
    VideoOutputSettings vs;
    vs.width = static_cast<int>(frames->renderSize().width);
    vs.height = static_cast<int>(frames->renderSize().height);
    vs.crf = settings.crf;
    vs.x264Preset = settings.x264Preset;
    vs.frameRate = 1.0 / frameDuration.seconds();
    // One encoder thread a core: x264's own choice (one and a half a core) is no faster and holds
    // more frames.
    vs.threads = settings.threads > 0 ? settings.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    videoInput = AssetWriterInput::makeVideo(vs);
    if (!session.m_videoComposition && presetFrameSize.width > 0)
        videoInput->setTransform(presetTransform);
    else if (!session.m_videoComposition)
        if (auto first = composition->firstTrackWithMediaType(MediaType::Video))
            videoInput->setTransform(first->preferredTransform());
    writer->addInput(videoInput);
}

std::optional<Error> ExportSession::Run::openWriter() {
    auto made = AssetWriter::make(session.m_outputPath, session.m_fileType);
    if (!made)
        return made.error();
    writer = made.value();
    if (frames)
        addVideoInput();
    if (mixer) {
        audioInput = AssetWriterInput::makeAudio(AudioOutputSettings { settings.audioSampleRate, settings.audioChannels, settings.audioBitRate });
        writer->addInput(audioInput);
    }
    if (!writer->startWriting())
        return writer->error().value_or(makeAVError(kAVErrorWriteFailed, "The movie could not be written"));
    writer->startSessionAtSourceTime(range.start);
    writer->endSessionAtSourceTime(range.end());
    return std::nullopt;
}

bool ExportSession::Run::pumpAudio(int64_t untilSample, std::optional<Error>& error) {
    if (!mixer)
        return true;
    const int rate = settings.audioSampleRate, channels = settings.audioChannels;
    untilSample = std::min(untilSample, mixer->totalFrames());
    while (audioDone < untilSample) {
        int64_t n = std::min<int64_t>(untilSample - audioDone, 4096);
        audioBuffer.resize(static_cast<size_t>(n * channels));
        auto got = mixer->read(audioBuffer.data(), n);
        if (!got) {
            error = got.error();
            return false;
        }
        if (got.value() <= 0)
            break;
        SampleBuffer sb;
        sb.mediaType = MediaType::Audio;
        sb.presentationTime = range.start + Time::make(audioDone, rate);
        sb.audioFormat = { rate, channels, SampleFormat::Float32 };
        sb.audioData.assign(reinterpret_cast<const uint8_t*>(audioBuffer.data()),
                            reinterpret_cast<const uint8_t*>(audioBuffer.data() + got.value() * channels));
        if (!audioInput->appendSampleBuffer(sb)) {
            error = writer->error().value_or(makeAVError(kAVErrorWriteFailed, "The audio could not be written"));
            return false;
        }
        audioDone += got.value();
    }
    return true;
}

void ExportSession::Run::startAudioThread() {
    if (!mixer)
        return;
    audioThread = std::thread([this] {
        std::optional<Error> error;
        for (;;) {
            int64_t target = 0;
            bool ended = false;
            {
                std::unique_lock lock(audioLock);
                audioWake.wait(lock, [&] { return videoEnded || audioTarget > audioDone || session.m_cancel.load(); });
                target = audioTarget;
                ended = videoEnded;
            }
            if (session.m_cancel)
                break;
            if (ended)
                break;
            if (!pumpAudio(target, error))
                break;
        }
        std::lock_guard lock(audioLock);
        if (error) {
            audioFailure = std::move(error);
            audioFailed = true;
        }
    });
}

void ExportSession::Run::audioUpTo(int64_t untilSample) {
    if (!audioThread.joinable())
        return;
    {
        std::lock_guard lock(audioLock);
        if (untilSample <= audioTarget)
            return;
        audioTarget = untilSample;
    }
    audioWake.notify_one();
}

void ExportSession::Run::joinAudioThread() {
    if (!audioThread.joinable())
        return;
    {
        std::lock_guard lock(audioLock);
        videoEnded = true;
    }
    audioWake.notify_one();
    audioThread.join();
    if (audioFailure && !failure)
        failure = std::move(audioFailure);
}

bool ExportSession::Run::appendFrame(int64_t index, const PixelBufferPtr& frame) {
    SampleBuffer sb;
    sb.mediaType = MediaType::Video;
    sb.presentationTime = range.start + Time::make(frameDuration.value * index, frameDuration.timescale);
    sb.imageBuffer = frame;
    if (!videoInput->appendSampleBuffer(sb)) {
        failure = writer->error().value_or(makeAVError(kAVErrorWriteFailed, "The video could not be written"));
        return false;
    }
    return true;
}

namespace {

// The frames of an export in flight between its decoding thread, the compositor's workers and the
// encoder. Shared with the worker tasks, which may outlive a failed run by a moment.
struct FramePipeline {
    struct Result {
        RequestOutcome outcome;
        PixelBufferPtr frame;
        std::optional<Error> error;
    };
    std::mutex mu;
    std::condition_variable cv;
    std::map<int64_t, Result> results;
    int inFlight = 0;
    int pending = 0;  // with the compositor
    bool abort = false;
    std::optional<Error> producerError;
    // Compositor requests for the pipeline's own workers, which run in the idle scheduling class
    // until `onGlobalQueue` sends them to the shared workers instead.
    std::deque<std::function<void()>> tasks;
    std::condition_variable taskReady;
    bool onGlobalQueue = false;
    bool workersEnd = false;

    void run(std::function<void()> task) {
        {
            std::lock_guard lock(mu);
            if (!onGlobalQueue) {
                tasks.push_back(std::move(task));
                taskReady.notify_one();
                return;
            }
        }
        foundation::dispatch::globalQueue(foundation::dispatch::Priority::High)->async(std::move(task));
    }
    // From now on (and for the requests still waiting) the shared workers compose.
    void composeOnGlobalQueue() {
        std::deque<std::function<void()>> waiting;
        {
            std::lock_guard lock(mu);
            onGlobalQueue = true;
            waiting.swap(tasks);
        }
        for (auto& task : waiting)
            foundation::dispatch::globalQueue(foundation::dispatch::Priority::High)->async(std::move(task));
    }
    void workerLoop() {
        foundation::dispatch::runCurrentThreadWhenIdle();
        std::unique_lock lock(mu);
        for (;;) {
            taskReady.wait(lock, [&] { return workersEnd || !tasks.empty(); });
            if (tasks.empty())
                return;
            auto task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }
};

// Whether the encoder has waited for frames long enough to say the decoders and the compositor
// are short of cores: more than a second in all (the first frame takes a few tenths) and more
// than a quarter of the time.
bool encoderStarved(double waitedSeconds, double elapsedSeconds) {
    return waitedSeconds > 1.0 && waitedSeconds > 0.25 * elapsedSeconds;
}

// The decoding thread: reads each frame's sources in order and hands them to the compositor on
// the worker queue, keeping at most `window` requests with the compositor and at most `ahead`
// frames in flight in all.
void produceFrames(const std::shared_ptr<FramePipeline>& pipe, const std::shared_ptr<CompositionFrameSource>& frames, const TimeRange& range,
                   Time frameDuration, int64_t frameCount, int window, int ahead, const std::atomic<bool>& cancel) {
    for (int64_t k = 0; k < frameCount; ++k) {
        {
            std::unique_lock lock(pipe->mu);
            pipe->cv.wait(lock, [&] { return pipe->abort || (pipe->inFlight < ahead && pipe->pending < window) || cancel.load(); });
            if (pipe->abort || cancel)
                break;
            ++pipe->inFlight;
            ++pipe->pending;
        }
        Time t = range.start + Time::make(frameDuration.value * k, frameDuration.timescale);
        auto set = frames->sourceFrames(t);
        if (!set) {
            std::lock_guard lock(pipe->mu);
            pipe->producerError = set.error();
            --pipe->inFlight;
            --pipe->pending;
            pipe->abort = true;
            pipe->cv.notify_all();
            break;
        }
        pipe->run([pipe, frames, k, s = std::move(set.value())]() mutable {
            frames->compose(std::move(s), [pipe, k](RequestOutcome o, PixelBufferPtr f, std::optional<Error> e) {
                std::lock_guard lock(pipe->mu);
                pipe->results[k] = FramePipeline::Result { o, std::move(f), std::move(e) };
                --pipe->pending;
                pipe->cv.notify_all();
            });
        });
    }
}

}  // namespace

void ExportSession::Run::writeVideo() {
    const int rate = settings.audioSampleRate;
    const int64_t frameCount = ceilFrames(range.duration, frameDuration);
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
    auto pipe = std::make_shared<FramePipeline>();
    // Decoding and compositing run in the idle class while this thread and x264's run at the
    // normal one: x264's frame threads wait on each other, so one of them kept from a core by a
    // decoder stalls the rest. Should other work leave the idle threads no core, the encoder
    // starves: then the export goes on at the normal class.
    std::vector<std::thread> workers;
    for (int i = 0; i < window; ++i)
        workers.emplace_back([pipe] { pipe->workerLoop(); });
    std::thread producer(produceFrames, pipe, frames, range, frameDuration, frameCount, window, ahead, std::cref(session.m_cancel));
    startAudioThread();
    PixelBufferPtr last;
    int64_t composedFrames = 0;
    auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    const auto started = std::chrono::steady_clock::now();
    double waitedForFrames = 0;
    bool idleClassEnded = false;
    for (int64_t k = 0; k < frameCount; ++k) {
        FramePipeline::Result r;
        {
            std::unique_lock lock(pipe->mu);
            const auto waitStart = std::chrono::steady_clock::now();
            while (!(pipe->results.count(k) || pipe->producerError || session.m_cancel.load())) {
                pipe->cv.wait_for(lock, std::chrono::milliseconds(100));
                const auto now = std::chrono::steady_clock::now();
                if (!idleClassEnded && encoderStarved(waitedForFrames + seconds(waitStart, now), seconds(started, now))) {
                    idleClassEnded = true;
                    lock.unlock();
                    frames->decodeAtNormalPriority();
                    pipe->composeOnGlobalQueue();
                    lock.lock();
                }
            }
            waitedForFrames += seconds(waitStart, std::chrono::steady_clock::now());
            if (session.m_cancel || (pipe->producerError && !pipe->results.count(k)))
                break;
            r = std::move(pipe->results[k]);
            pipe->results.erase(k);
            --pipe->inFlight;
            pipe->cv.notify_all();
        }
        if (r.outcome == RequestOutcome::Failed) {
            failure = r.error.value_or(makeAVError(kAVErrorUnknown, "The compositor could not draw a frame"));
            break;
        }
        if (r.outcome == RequestOutcome::Composed) {
            last = r.frame;
            ++composedFrames;
        }
        if (!last) {
            // A cancelled first frame: black.
            last = PixelBuffer::create(PixelFormat::YUV420BiPlanarVideoRange, static_cast<int>(frames->renderSize().width),
                                       static_cast<int>(frames->renderSize().height));
            if (last)
                last->fill(0, 0, 0);
        }
        if (!appendFrame(k, last))
            break;
        if (audioFailed)
            break;
        Time next = Time::make(frameDuration.value * (k + 1), frameDuration.timescale);
        audioUpTo(samplesAt(next, rate) + rate / 2);
        {
            std::lock_guard lock(session.m_lock);
            session.m_stats.framesWritten = k + 1;
        }
        session.m_progress = static_cast<float>(k + 1) / static_cast<float>(frameCount);
    }
    {
        std::lock_guard lock(pipe->mu);
        pipe->abort = true;
        if (pipe->producerError && !failure)
            failure = pipe->producerError;
        pipe->cv.notify_all();
    }
    producer.join();
    joinAudioThread();
    if (!failure && !session.m_cancel && frameCount > 0 && composedFrames == 0)
        failure = makeAVError(kAVErrorNoDataCaptured, "No picture could be made for the movie");
    if (failure || session.m_cancel)
        frames->cancelAll();
    // Wait for requests still with the compositor (they reference the frame source).
    std::unique_lock lock(pipe->mu);
    pipe->cv.wait_for(lock, std::chrono::seconds(30), [&] { return pipe->pending <= 0; });
    pipe->results.clear();
    // The workers end once no request waits for them.
    pipe->workersEnd = true;
    pipe->taskReady.notify_all();
    lock.unlock();
    for (auto& worker : workers)
        worker.join();
}

void ExportSession::Run::writeRemainingAudio() {
    if (failure || session.m_cancel || !mixer)
        return;
    const int64_t audioTotal = mixer->totalFrames();
    while (audioDone < audioTotal && !session.m_cancel) {
        if (!pumpAudio(audioDone + settings.audioSampleRate, failure))
            break;
        if (!frames)
            session.m_progress = static_cast<float>(audioDone) / static_cast<float>(std::max<int64_t>(audioTotal, 1));
    }
}

void ExportSession::Run::finish(std::chrono::steady_clock::time_point started) {
    {
        std::lock_guard lock(session.m_lock);
        session.m_stats.audioFramesWritten = audioDone;
    }
    if (session.m_cancel) {
        writer->cancelWriting();
        session.finish(ExportStatus::Cancelled, cancelledError());
        return;
    }
    if (failure) {
        writer->cancelWriting();
        session.finish(ExportStatus::Failed, failure);
        return;
    }
    if (videoInput)
        videoInput->markAsFinished();
    if (audioInput)
        audioInput->markAsFinished();
    auto status = writer->finishWritingAndWait();
    {
        std::lock_guard lock(session.m_lock);
        session.m_stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    if (session.m_cancel) {
        foundation::files::removeItem(session.m_outputPath).ok();
        session.finish(ExportStatus::Cancelled, cancelledError());
        return;
    }
    if (status != AssetWriterStatus::Completed) {
        session.finish(ExportStatus::Failed, writer->error().value_or(makeAVError(kAVErrorWriteFailed, "The movie could not be written")));
        return;
    }
    session.finish(ExportStatus::Completed, std::nullopt);
}

void ExportSession::run() {
    // Blocks of a megabyte or more (decoded and composed frames) come from the system and go
    // back to it when freed: with the allocator's moving threshold they would stay resident in
    // its heap, export after export.
    static std::once_flag mappedLargeBlocks;
    std::call_once(mappedLargeBlocks, [] { mallopt(M_MMAP_THRESHOLD, 1 << 20); });
    auto started = std::chrono::steady_clock::now();
    m_status = ExportStatus::Exporting;
    Run exportRun { *this };
    if (auto e = exportRun.setUp()) {
        finish(ExportStatus::Failed, *e);
        return;
    }
    if (exportRun.frames)
        exportRun.writeVideo();
    exportRun.writeRemainingAudio();
    exportRun.finish(started);
}

}  // namespace av
