/*
 * Encodes video frames to H.264 and audio to AAC and muxes them into a movie file. Samples enter
 * through an input, which passes them to AssetWriter::append; there they are encoded on the
 * calling thread, and drain hands the packets to writePacket. Packets wait in a queue until the
 * streams are configured and the header is out. Data goes to a temporary file that
 * finishWritingAndWait moves to the final path. Inputs are added first, then come startWriting,
 * the session start, the samples and the finish; muxLock guards the muxer when inputs are fed from
 * several threads.
 */
#include "av/AssetWriter.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "av/detail/FFmpeg.hpp"
#include "av/detail/VideoDecoder.hpp"
#include "foundation/Files.hpp"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

namespace av {

using namespace detail;
using foundation::compare;

struct AssetWriterInput::Impl {};
AssetWriterInput::~AssetWriterInput() = default;

std::shared_ptr<AssetWriterInput> AssetWriterInput::makeVideo(VideoOutputSettings settings) {
    auto in = std::shared_ptr<AssetWriterInput>(new AssetWriterInput());
    in->m_type = MediaType::Video;
    in->m_video = std::move(settings);
    return in;
}

std::shared_ptr<AssetWriterInput> AssetWriterInput::makeAudio(std::optional<AudioOutputSettings> settings) {
    auto in = std::shared_ptr<AssetWriterInput>(new AssetWriterInput());
    in->m_type = MediaType::Audio;
    in->m_audio = settings;
    return in;
}

// Nothing is queued for later encoding, since append encodes before it returns, so an input is
// ready whenever the writer is Writing and the input is not finished.
bool AssetWriterInput::isReadyForMoreMediaData() const {
    return !m_finished && m_writer && m_writer->status() == AssetWriterStatus::Writing;
}

bool AssetWriterInput::appendSampleBuffer(const SampleBuffer& sample) {
    if (!m_writer || m_finished)
        return false;
    return m_writer->append(*this, sample);
}

// Sets the flag and nothing more. Held-back frames and leftover audio are flushed in
// finishWritingAndWait.
void AssetWriterInput::markAsFinished() { m_finished = true; }

void AssetWriterInput::requestMediaDataWhenReady(const foundation::dispatch::QueuePtr& queue, std::function<void()> block) {
    auto self = shared_from_this();
    queue->async([self, block = std::move(block)] {
        // The block runs again and again on this queue, so it must call markAsFinished when its
        // data runs out, or the loop spins until the writer leaves Writing. If the writer is not
        // Writing when the job starts, the block is not called at all.
        while (self->isReadyForMoreMediaData()) {
            block();
            if (!self->m_finished)
                std::this_thread::yield();
        }
    });
}

std::shared_ptr<AssetWriterInputPixelBufferAdaptor> AssetWriterInputPixelBufferAdaptor::make(const AssetWriterInputPtr& input) {
    auto a = std::make_shared<AssetWriterInputPixelBufferAdaptor>();
    a->m_input = input;
    return a;
}

bool AssetWriterInputPixelBufferAdaptor::appendPixelBuffer(const PixelBufferPtr& buffer, const Time& presentationTime) {
    if (!m_input || !buffer)
        return false;
    // No duration is set: the writer works it out from the time of the next frame.
    SampleBuffer s;
    s.mediaType = MediaType::Video;
    s.presentationTime = presentationTime;
    s.imageBuffer = buffer;
    return m_input->appendSampleBuffer(s);
}

// --- writer ---

namespace {
// Encoding state of one input. The input is borrowed from the writer's list and the AVStream
// belongs to the output context, while the codec, resampler and fifo are owned here.
struct Stream {
    AssetWriterInput* input { nullptr };
    AVStream* stream { nullptr };
    CodecPtr codec;
    // Set once the encoder's parameters are in the stream. The header cannot be written until this
    // is true for each stream.
    bool opened { false };
    // video
    std::map<int64_t, int64_t> durations;  // pts -> duration (encoder time base)
    // Encoder pts of the last frame sent. AV_NOPTS_VALUE tells the finish that no frame has gone
    // out yet.
    int64_t lastPts { AV_NOPTS_VALUE };
    bool hasPending { false };
    PixelBufferPtr pendingBuffer;
    Time pendingTime;
    PixelBufferPoolPtr convertPool;
    // audio
    SwrPtr swr;
    AudioFormat swrIn;
    AVAudioFifo* fifo { nullptr };
    int64_t samplesQueued { 0 };  // samples (at the encoder rate) put into the fifo
    // Samples handed to the encoder so far, which is also the pts of the next audio frame.
    int64_t samplesSent { 0 };
    int64_t sampleLimit { -1 };
    ~Stream() {
        if (fifo)
            av_audio_fifo_free(fifo);
    }
};

// Finds an exact fraction for common rates. 25 gives 25/1; 29.97 rounds to 30, misses the first
// test, lies within 0.001 of 30000/1001 and gives that; 12.5 fits neither and becomes 25/2 through
// av_d2q.
AVRational rationalForRate(double fps) {
    int r = static_cast<int>(std::lround(fps));
    if (std::fabs(fps - r) < 0.001)
        return { r, 1 };
    if (std::fabs(fps - r * 1000.0 / 1001.0) < 0.001)
        return { r * 1000, 1001 };
    return av_d2q(fps, 100000);
}
}  // namespace

struct AssetWriter::Impl {
    std::string tempPath;
    AVFormatContext* out { nullptr };
    std::vector<std::unique_ptr<Stream>> streams;
    bool headerWritten { false };
    // Owned clones, still in encoder time base.
    std::vector<AVPacket*> queued;  // packets made before the header
    Time sessionStart { Time::invalid() };
    Time sessionEnd { Time::invalid() };
    int64_t bytes { 0 };
    std::mutex muxLock;
    // Packets are left here if the header was never written. The I/O context is closed separately
    // because avformat_free_context does not close it.
    ~Impl() {
        for (auto* p : queued)
            av_packet_free(&p);
        if (out) {
            if (out->pb)
                avio_closep(&out->pb);
            avformat_free_context(out);
        }
    }
};

foundation::Result<std::shared_ptr<AssetWriter>> AssetWriter::make(const std::string& path, FileType type) {
    if (path.empty())
        return makeAVError(kAVErrorInvalidParameter, "No output path");
    // Checked early to save the caller a wasted encode. Another file can still turn up meanwhile,
    // so the finish checks again.
    if (foundation::files::exists(path))
        return makeAVError(kAVErrorWriteFailed, "A file already exists at the output path");
    std::string parent = foundation::files::parentPath(path);
    if (!parent.empty() && !foundation::files::isDirectory(parent))
        return makeAVError(kAVErrorWriteFailed, "The output folder does not exist");
    auto w = std::shared_ptr<AssetWriter>(new AssetWriter());
    w->m_path = path;
    w->m_type = type;
    w->m_impl = std::make_unique<Impl>();
    return w;
}

AssetWriter::~AssetWriter() {
    // A writer dropped halfway must not leave its temporary file behind. An asynchronous finish
    // holds its own reference, so it cannot be cut short here.
    if (m_status == AssetWriterStatus::Writing)
        cancelWriting();
}

bool AssetWriter::canAddInput(const AssetWriterInputPtr& input) const {
    return input && !input->m_writer && m_status == AssetWriterStatus::Unknown;
}

void AssetWriter::addInput(const AssetWriterInputPtr& input) {
    if (!canAddInput(input))
        return;
    input->m_writer = this;
    // This index is the input's place in m_inputs, in Impl::streams and in the muxer's stream
    // list. startWriting builds the last two in the same order, and packets are routed by it.
    input->m_index = static_cast<int>(m_inputs.size());
    m_inputs.push_back(input);
}

std::optional<Error> AssetWriter::error() const {
    std::lock_guard lock(m_lock);
    return m_error;
}

// Counts encoded packet data given to the muxer, without container overhead or packets still
// waiting for the header.
int64_t AssetWriter::bytesWritten() const { return m_impl ? m_impl->bytes : 0; }

void AssetWriter::fail(Error e) {
    {
        std::lock_guard lock(m_lock);
        if (!m_error)
            m_error = std::move(e);
    }
    // Only Writing turns into Failed, so an error that arrives after a cancellation does not
    // replace the Cancelled status.
    AssetWriterStatus expected = AssetWriterStatus::Writing;
    m_status.compare_exchange_strong(expected, AssetWriterStatus::Failed);
}

namespace {
bool openVideoEncoder(Stream& s, const VideoOutputSettings& v, AVFormatContext* out, Error* err) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        *err = makeAVError(kAVErrorEncodeFailed, "The H.264 encoder is not available");
        return false;
    }
    s.codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = s.codec.get();
    // 4:2:0 chroma needs even sizes, so an odd size loses one pixel: 1921 becomes 1920. A size of
    // 1 becomes 0 and is refused below.
    c->width = v.width & ~1;
    c->height = v.height & ~1;
    if (c->width < 2 || c->height < 2) {
        *err = makeAVError(kAVErrorInvalidParameter, "The video size is too small");
        return false;
    }
    c->pix_fmt = AV_PIX_FMT_NV12;
    // Frame times are counted in 1/90000 s, so a 30 fps frame lasts 3000 ticks. The frame rate
    // below informs the encoder; actual timing comes from each frame's pts.
    c->time_base = { 1, 90000 };
    c->framerate = rationalForRate(v.frameRate > 0 ? v.frameRate : 30);
    c->sample_aspect_ratio = { 1, 1 };
    c->thread_count = v.threads;
    // These tags describe the pixels but convert nothing. sendVideo makes sure that the frames
    // match them.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    // Formats such as MP4 store the codec's parameter sets in the file header and not in the
    // packets, and the encoder must know this before it is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", v.x264Preset.c_str(), 0);
    av_opt_set_double(c->priv_data, "crf", v.crf, 0);
    int e = avcodec_open2(c, codec, nullptr);
    if (e < 0) {
        *err = ffError(kAVErrorEncodeFailed, "The H.264 encoder could not be opened", e);
        return false;
    }
    // Must follow avcodec_open2, which fills in the extradata that is copied here.
    avcodec_parameters_from_context(s.stream->codecpar, c);
    s.stream->time_base = c->time_base;
    s.opened = true;
    return true;
}

// Runs from startWriting when the settings give a rate and channel count, otherwise from append
// with the format of the first samples.
bool openAudioEncoder(Stream& s, int rate, int channels, int bitRate, AVFormatContext* out, Error* err) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        *err = makeAVError(kAVErrorEncodeFailed, "The AAC encoder is not available");
        return false;
    }
    s.codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = s.codec.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = rate;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = bitRate;
    // One tick per sample, so pts values are plain sample counts.
    c->time_base = { 1, rate };
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int e = avcodec_open2(c, codec, nullptr);
    if (e < 0) {
        *err = ffError(kAVErrorEncodeFailed, "The AAC encoder could not be opened", e);
        return false;
    }
    avcodec_parameters_from_context(s.stream->codecpar, c);
    s.stream->time_base = c->time_base;
    // 4096 is just the starting capacity, since the fifo grows when more is written.
    s.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4096);
    s.opened = true;
    return true;
}

void setDisplayMatrix(AVStream* st, const AffineTransform& t) {
    if (t.isIdentity())
        return;
    auto* m = reinterpret_cast<int32_t*>(av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    if (!m)
        return;
    // The matrix holds 16.16 fixed-point numbers, so 1.0 becomes 65536. The last column is 2.30
    // instead, where 1 << 30 stands for 1.0.
    auto fx = [](double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); };
    m[0] = fx(t.a), m[1] = fx(t.b), m[2] = 0;
    m[3] = fx(t.c), m[4] = fx(t.d), m[5] = 0;
    m[6] = fx(t.tx), m[7] = fx(t.ty), m[8] = 1 << 30;
}
}  // namespace

bool AssetWriter::startWriting() {
    if (m_status != AssetWriterStatus::Unknown)
        return false;
    Impl& m = *m_impl;
    // Written next to the final path, so an unfinished movie is not mistaken for a complete one.
    // Any leftover of the same name is removed first.
    m.tempPath = m_path + ".part";
    foundation::files::removeItem(m.tempPath).ok();
    const char* fmtName = m_type == FileType::MPEG4 ? "mp4" : m_type == FileType::AppleM4A ? "ipod" : "mov";
    int e = avformat_alloc_output_context2(&m.out, nullptr, fmtName, m.tempPath.c_str());
    if (e < 0 || !m.out) {
        // Set directly because fail() changes the status only from Writing, and here it is still
        // Unknown.
        std::lock_guard lock(m_lock);
        m_error = ffError(kAVErrorWriteFailed, "The movie file could not be created", e);
        m_status = AssetWriterStatus::Failed;
        return false;
    }
    Error err;
    bool ok = true;
    for (auto& input : m_inputs) {
        auto s = std::make_unique<Stream>();
        s->input = input.get();
        s->stream = avformat_new_stream(m.out, nullptr);
        if (input->mediaType() == MediaType::Video) {
            ok = ok && openVideoEncoder(*s, input->m_video, m.out, &err);
            setDisplayMatrix(s->stream, input->transform());
        } else if (input->m_audio && input->m_audio->sampleRate > 0 && input->m_audio->channels > 0) {
            // Without a usable rate and channel count the stream stays unopened. append opens it
            // from the first samples, and the header waits until then.
            ok = ok && openAudioEncoder(*s, input->m_audio->sampleRate, input->m_audio->channels, input->m_audio->bitRate, m.out, &err);
        }
        m.streams.push_back(std::move(s));
    }
    if (ok) {
        // Opened after the encoders, so a bad setting is reported before any file is created.
        e = avio_open(&m.out->pb, m.tempPath.c_str(), AVIO_FLAG_WRITE);
        if (e < 0) {
            ok = false;
            err = ffError(kAVErrorWriteFailed, "The movie file could not be opened for writing", e);
        }
    }
    if (!ok) {
        std::lock_guard lock(m_lock);
        m_error = err;
        m_status = AssetWriterStatus::Failed;
        foundation::files::removeItem(m.tempPath).ok();
        return false;
    }
    m_status = AssetWriterStatus::Writing;
    return true;
}

// This time becomes zero on the movie's timeline. Earlier video frames are dropped, and without a
// session start zero is used.
void AssetWriter::startSessionAtSourceTime(const Time& t) { m_impl->sessionStart = t; }
void AssetWriter::endSessionAtSourceTime(const Time& t) { m_impl->sessionEnd = t; }

namespace {
// Packets go to the muxer once every stream is configured; until then they wait.
bool writePacket(AssetWriter::Impl& m, AVPacket* pkt, Error* err);
}  // namespace

namespace {
// The caller must hold muxLock, which is not recursive and is therefore not taken here. A true
// result can also mean "not yet", so headerWritten tells whether the header is out.
bool tryWriteHeader(AssetWriter::Impl& m, Error* err) {
    if (m.headerWritten)
        return true;
    for (auto& s : m.streams)
        if (!s->opened)
            return true;  // not yet
    int e = avformat_write_header(m.out, nullptr);
    if (e < 0) {
        *err = ffError(kAVErrorWriteFailed, "The movie header could not be written", e);
        return false;
    }
    m.headerWritten = true;
    for (auto* p : m.queued) {
        int idx = p->stream_index;
        // Rescaling has to wait until now because avformat_write_header may change the streams'
        // time bases.
        av_packet_rescale_ts(p, m.streams[idx]->codec->time_base, m.out->streams[idx]->time_base);
        m.bytes += p->size;
        e = av_interleaved_write_frame(m.out, p);
        av_packet_free(&p);
        if (e < 0) {
            *err = ffError(kAVErrorWriteFailed, "The movie could not be written", e);
            for (auto*& q : m.queued)
                if (q)
                    av_packet_free(&q);
            m.queued.clear();
            return false;
        }
    }
    m.queued.clear();
    return true;
}

bool writePacket(AssetWriter::Impl& m, AVPacket* pkt, Error* err) {
    std::lock_guard lock(m.muxLock);
    if (!m.headerWritten) {
        // A clone, because drain reuses its packet. The call below also covers the usual start: if
        // all streams are open, the first packet is queued, the header is written and the queue is
        // emptied at once.
        m.queued.push_back(av_packet_clone(pkt));
        return tryWriteHeader(m, err);
    }
    int idx = pkt->stream_index;
    av_packet_rescale_ts(pkt, m.streams[idx]->codec->time_base, m.out->streams[idx]->time_base);
    // Added before the write, since av_interleaved_write_frame takes over the packet's data and
    // leaves it blank.
    m.bytes += pkt->size;
    int e = av_interleaved_write_frame(m.out, pkt);
    if (e < 0) {
        *err = ffError(kAVErrorWriteFailed, "The movie could not be written (is the disk full?)", e);
        return false;
    }
    return true;
}

// Moves finished packets from the encoder to the muxer. EAGAIN means that the encoder wants more
// input, and EOF that it has been flushed; both are normal ends.
bool drain(AssetWriter::Impl& m, Stream& s, int index, Error* err) {
    auto pkt = makePacket();
    for (;;) {
        int e = avcodec_receive_packet(s.codec.get(), pkt.get());
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
            return true;
        if (e < 0) {
            *err = ffError(kAVErrorEncodeFailed, "Encoding failed", e);
            return false;
        }
        pkt->stream_index = index;
        if (s.input->mediaType() == MediaType::Video) {
            // The encoder can return packets late and in another order than the frames went in, so
            // the duration is looked up by pts. This must come before writePacket, which changes
            // pts to the stream's time base.
            auto it = s.durations.find(pkt->pts);
            if (it != s.durations.end()) {
                pkt->duration = it->second;
                s.durations.erase(it);
            }
        }
        if (!writePacket(m, pkt.get(), err))
            return false;
        av_packet_unref(pkt.get());
    }
}

struct BufferHolder {
    PixelBufferPtr buffer;
};
// Called by libav when the last reference to the frame's data goes away, which may be long after
// sendVideo has returned.
void releaseHolder(void* opaque, uint8_t*) { delete static_cast<BufferHolder*>(opaque); }

bool sendVideo(AssetWriter::Impl& m, Stream& s, int index, const PixelBufferPtr& buffer, int64_t pts, int64_t duration, Error* err) {
    AVCodecContext* c = s.codec.get();
    PixelBufferPtr b = buffer;
    // Movies are written as BT.709 video range: a frame in another encoding is converted.
    if (b->format() != PixelFormat::YUV420BiPlanarVideoRange || b->width() != c->width || b->height() != c->height ||
        !(b->ycbcrEncoding() == YCbCrEncoding {})) {
        // Made on first need, so movies whose frames already fit never allocate a pool.
        if (!s.convertPool)
            s.convertPool = PixelBufferPool::create(PixelFormat::YUV420BiPlanarVideoRange, c->width, c->height, 4);
        b = convertedPixelBuffer(*buffer, PixelFormat::YUV420BiPlanarVideoRange, c->width, c->height, s.convertPool);
        if (!b) {
            *err = makeAVError(kAVErrorEncodeFailed, "The frame could not be converted for the encoder");
            return false;
        }
    }
    auto frame = makeFrame();
    frame->format = AV_PIX_FMT_NV12;
    frame->width = c->width;
    frame->height = c->height;
    frame->pts = pts;
    frame->pkt_duration = duration;
    // The encoder reads the buffer in place; the holder keeps it alive while it does.
    auto* holder = new BufferHolder { b };
    // Marked read-only because the pixels are shared with the caller and must not be changed in
    // place.
    frame->buf[0] = av_buffer_create(const_cast<uint8_t*>(b->plane(0)), b->byteSize(), releaseHolder, holder, AV_BUFFER_FLAG_READONLY);
    if (!frame->buf[0]) {
        // The callback does not run when av_buffer_create fails, so the holder is deleted by hand.
        delete holder;
        *err = makeAVError(kAVErrorEncodeFailed, "Out of memory");
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        frame->data[i] = const_cast<uint8_t*>(b->plane(i));
        frame->linesize[i] = static_cast<int>(b->stride(i));
    }
    // Recorded before sending, because the drain below may already return this frame's packet.
    s.durations[pts] = duration;
    s.lastPts = pts;
    int e = avcodec_send_frame(c, frame.get());
    if (e < 0) {
        *err = ffError(kAVErrorEncodeFailed, "The frame could not be encoded", e);
        return false;
    }
    return drain(m, s, index, err);
}

// Cuts the queued samples into the encoder's frame size. With 2500 samples and a size of 1024, two
// frames go out and 452 samples stay for the next call; with final set, those 452 go out as a
// short last frame.
bool flushAudioFifo(AssetWriter::Impl& m, Stream& s, int index, bool final, Error* err) {
    AVCodecContext* c = s.codec.get();
    // A frame_size of 0 means that the encoder takes any size.
    int fs = c->frame_size > 0 ? c->frame_size : 1024;
    while (av_audio_fifo_size(s.fifo) >= fs || (final && av_audio_fifo_size(s.fifo) > 0)) {
        int n = std::min(fs, av_audio_fifo_size(s.fifo));
        auto frame = makeFrame();
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        frame->nb_samples = n;
        // Allocates from the format, layout and sample count set above, so those must come first.
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            *err = makeAVError(kAVErrorEncodeFailed, "Out of memory");
            return false;
        }
        av_audio_fifo_read(s.fifo, reinterpret_cast<void**>(frame->data), n);
        frame->pts = s.samplesSent;
        s.samplesSent += n;
        int e = avcodec_send_frame(c, frame.get());
        if (e < 0) {
            *err = ffError(kAVErrorEncodeFailed, "The audio could not be encoded", e);
            return false;
        }
        if (!drain(m, s, index, err))
            return false;
    }
    return true;
}
}  // namespace

bool AssetWriter::append(AssetWriterInput& input, const SampleBuffer& sample) {
    if (m_status != AssetWriterStatus::Writing)
        return false;
    Impl& m = *m_impl;
    Stream& s = *m.streams[static_cast<size_t>(input.m_index)];
    int index = input.m_index;
    Time start = m.sessionStart.isNumeric() ? m.sessionStart : Time::zero();
    Error err;
    if (input.mediaType() == MediaType::Video) {
        if (!sample.imageBuffer || !sample.presentationTime.isNumeric()) {
            fail(makeAVError(kAVErrorInvalidParameter, "A video sample needs a frame and a time"));
            return false;
        }
        // Skipped frames return true, as false would look like a failure to the code feeding the
        // input.
        if (compare(sample.presentationTime, start) < 0)
            return true;  // before the session
        // Once a frame is held, later ones past the end are ignored. Without one the frame is
        // still kept, so a movie whose only frame lies past the end gets a picture.
        if (m.sessionEnd.isNumeric() && compare(sample.presentationTime, m.sessionEnd) >= 0 && s.hasPending)
            return true;  // after the end
        // Each frame is encoded when the next one arrives, so that its duration is exact.
        if (s.hasPending) {
            // With a session start at 10 s, a held frame at 10.00 s and a new one at 10.04 s, p0
            // is 0, p1 is 3600 and the held frame lasts 3600 ticks.
            int64_t p0 = ptsFromTimeRound(s.pendingTime - start, s.codec->time_base);
            int64_t p1 = ptsFromTimeRound(sample.presentationTime - start, s.codec->time_base);
            // Compared after rounding, so two times that fall on the same tick are refused as
            // well.
            if (p1 <= p0) {
                fail(makeAVError(kAVErrorInvalidParameter, "Video frames must have increasing times"));
                return false;
            }
            if (!sendVideo(m, s, index, s.pendingBuffer, p0, p1 - p0, &err)) {
                fail(err);
                return false;
            }
        }
        // The new frame now waits for its successor; finishWritingAndWait sends the last one.
        s.pendingBuffer = sample.imageBuffer;
        s.pendingTime = sample.presentationTime;
        s.hasPending = true;
        return true;
    }
    // Audio.
    const AudioFormat& af = sample.audioFormat;
    if (af.sampleRate <= 0 || af.channels <= 0 || sample.audioData.empty()) {
        // An empty buffer is accepted as nothing to do, even when it has no format.
        if (sample.audioData.empty())
            return true;
        fail(makeAVError(kAVErrorInvalidParameter, "An audio sample needs a format"));
        return false;
    }
    if (!s.opened) {
        // Another input's thread may be walking the streams' opened flags in tryWriteHeader, so
        // opening the encoder and trying the header happen under one lock. More than two channels
        // are mixed down to stereo.
        std::lock_guard lock(m.muxLock);
        int bitRate = input.m_audio ? input.m_audio->bitRate : 192000;
        if (!openAudioEncoder(s, af.sampleRate, std::min(af.channels, 2), bitRate, m.out, &err) || !tryWriteHeader(m, &err)) {
            fail(err);
            return false;
        }
    }
    AVCodecContext* c = s.codec.get();
    // Built for the first samples and again whenever the incoming format changes. The output side
    // stays the encoder's own format, which is fixed once opened.
    if (!s.swr || s.swrIn.sampleRate != af.sampleRate || s.swrIn.channels != af.channels || s.swrIn.sampleFormat != af.sampleFormat) {
        AVChannelLayout inLayout;
        av_channel_layout_default(&inLayout, af.channels);
        SwrContext* raw = nullptr;
        swr_alloc_set_opts2(&raw, &c->ch_layout, AV_SAMPLE_FMT_FLTP, c->sample_rate, &inLayout,
                            af.sampleFormat == SampleFormat::Int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT, af.sampleRate, 0, nullptr);
        if (!raw || swr_init(raw) < 0) {
            swr_free(&raw);
            fail(makeAVError(kAVErrorEncodeFailed, "The audio could not be converted"));
            return false;
        }
        s.swr.reset(raw);
        s.swrIn = af;
        // The first sample's place on the file's timeline (silence before it).
        if (s.samplesQueued == 0 && sample.presentationTime.isNumeric()) {
            // With a session start of 0, a first buffer at 0.5 s and 48000 Hz, this puts 24000
            // silent samples in front. Later buffers are simply joined on, without a look at their
            // times.
            int64_t lead = ptsFromTimeRound(sample.presentationTime - start, c->time_base);
            if (lead > 0) {
                std::vector<float> zeros(static_cast<size_t>(lead), 0.0f);
                // All channels point at the same zeros, which works because the fifo only reads
                // from them.
                std::vector<uint8_t*> planes(static_cast<size_t>(c->ch_layout.nb_channels), reinterpret_cast<uint8_t*>(zeros.data()));
                av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes.data()), static_cast<int>(lead));
                // Silence counts too, since the session-end limit below is measured from the
                // session start.
                s.samplesQueued += lead;
            }
        }
    }
    int inFrames = static_cast<int>(sample.audioData.size() / static_cast<size_t>(af.bytesPerFrame()));
    // An upper bound that includes samples still held in the resampler. swr_convert may return
    // fewer, so got is used from there on.
    int maxOut = swr_get_out_samples(s.swr.get(), inFrames);
    std::vector<std::vector<float>> planes(static_cast<size_t>(c->ch_layout.nb_channels), std::vector<float>(static_cast<size_t>(std::max(maxOut, 1))));
    std::vector<uint8_t*> outPtrs;
    for (auto& p : planes)
        outPtrs.push_back(reinterpret_cast<uint8_t*>(p.data()));
    // One pointer is enough because the input is interleaved, while the output has one plane per
    // channel.
    const uint8_t* inPtr = sample.audioData.data();
    int got = swr_convert(s.swr.get(), outPtrs.data(), maxOut, &inPtr, inFrames);
    if (got < 0) {
        fail(makeAVError(kAVErrorEncodeFailed, "The audio could not be converted"));
        return false;
    }
    int64_t limit = -1;
    if (m.sessionEnd.isNumeric())
        limit = ptsFromTimeRound(m.sessionEnd - start, c->time_base);
    // Cuts the sound at the session's end. With a limit of 48000, 47500 samples queued and 1024
    // converted, 500 are kept, and after that none.
    int64_t keep = got;
    if (limit >= 0)
        keep = std::clamp<int64_t>(limit - s.samplesQueued, 0, got);
    if (keep > 0) {
        av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(outPtrs.data()), static_cast<int>(keep));
        s.samplesQueued += keep;
    }
    if (!flushAudioFifo(m, s, index, false, &err)) {
        fail(err);
        return false;
    }
    return true;
}

void AssetWriter::finishWriting(std::function<void()> handler) {
    // The captured reference keeps the writer alive until the job is done. The handler gets no
    // result and runs on the global queue, so it has to read status() itself.
    auto self = shared_from_this();
    foundation::dispatch::globalQueue()->async([self, handler = std::move(handler)] {
        self->finishWritingAndWait();
        if (handler)
            handler();
    });
}

AssetWriterStatus AssetWriter::finishWritingAndWait() {
    // A second call does no work and returns the status as it stands. After a failure this is also
    // where the temporary file is removed.
    if (m_status != AssetWriterStatus::Writing) {
        if (m_status == AssetWriterStatus::Failed && m_impl && !m_impl->tempPath.empty())
            foundation::files::removeItem(m_impl->tempPath).ok();
        return m_status;
    }
    Impl& m = *m_impl;
    Error err;
    bool ok = true;
    for (size_t i = 0; i < m.streams.size() && ok; ++i) {
        Stream& s = *m.streams[i];
        int index = static_cast<int>(i);
        if (!s.opened) {
            // An input that never got data: an audio input without settings is dropped.
            continue;
        }
        if (s.input->mediaType() == MediaType::Video) {
            if (s.hasPending) {
                Time start = m.sessionStart.isNumeric() ? m.sessionStart : Time::zero();
                int64_t p0 = ptsFromTimeRound(s.pendingTime - start, s.codec->time_base);
                int64_t dur = 0;
                // Taken before sendVideo, which overwrites lastPts.
                bool sentBefore = s.lastPts != AV_NOPTS_VALUE;
                if (m.sessionEnd.isNumeric())
                    dur = ptsFromTimeRound(m.sessionEnd - start, s.codec->time_base) - p0;
                // This happens when the end is set after the frames were appended and falls at or
                // before the held one. If no frame was sent before, it is written anyway, so that
                // the movie is not empty.
                if (dur <= 0 && m.sessionEnd.isNumeric() && sentBefore) {
                    // A frame at (or after) the session's end shows for no time: left out.
                } else {
                    // If the last frame went out at 3600 and this one is at 7200, it gets 3600
                    // ticks. A lone frame gets 3000, which is 1/30 s.
                    if (dur <= 0)
                        dur = sentBefore ? std::max<int64_t>(p0 - s.lastPts, 1) : 3000;  // the previous frame's length
                    ok = sendVideo(m, s, index, s.pendingBuffer, p0, dur, &err);
                }
                s.pendingBuffer.reset();
                s.hasPending = false;
            }
        } else {
            ok = flushAudioFifo(m, s, index, true, &err);
        }
        if (ok) {
            // A null frame tells the encoder that no more input follows, so it releases the frames
            // it was holding back. None can be sent after this.
            avcodec_send_frame(s.codec.get(), nullptr);
            ok = drain(m, s, index, &err);
        }
    }
    if (ok) {
        std::lock_guard lock(m.muxLock);
        // Drop streams that never got data before the header.
        if (!m.headerWritten) {
            bool anyOpen = false;
            for (auto& s : m.streams)
                anyOpen = anyOpen || s->opened;
            if (!anyOpen) {
                ok = false;
                err = makeAVError(kAVErrorNoDataCaptured, "Nothing was written");
            } else {
                // Marking the empty streams as opened lets tryWriteHeader pass its check. They
                // have no codec, but no queued packet refers to them either.
                for (auto& s : m.streams)
                    if (!s->opened)
                        s->stream->codecpar->codec_type = AVMEDIA_TYPE_DATA, s->opened = true;
                ok = tryWriteHeader(m, &err);
            }
        }
        if (ok) {
            // Must follow the last packet, as formats such as MP4 write their index here.
            int e = av_write_trailer(m.out);
            if (e < 0) {
                ok = false;
                err = ffError(kAVErrorWriteFailed, "The movie could not be finished", e);
            }
        }
        if (m.out->pb) {
            // Read before avio_closep, which frees the context. Writes are buffered, so a full
            // disk may show up only here or in the close itself.
            int werr = m.out->pb->error;
            int e = avio_closep(&m.out->pb);
            if (ok && (werr < 0 || e < 0)) {
                ok = false;
                err = ffError(kAVErrorWriteFailed, "The movie could not be written (is the disk full?)", werr < 0 ? werr : e);
            }
        }
    }
    if (ok) {
        // Looked at again because a file may have appeared during the encode, and it must not be
        // replaced.
        if (foundation::files::exists(m_path)) {
            ok = false;
            err = makeAVError(kAVErrorWriteFailed, "A file already exists at the output path");
        } else if (auto st = foundation::files::moveItem(m.tempPath, m_path); !st) {
            ok = false;
            err = makeAVError(kAVErrorWriteFailed, "The movie could not be moved into place").withUnderlying(st.error());
        }
    }
    if (!ok) {
        fail(err);
        // Still open when encoding failed, because the block above was skipped. It is closed
        // before the file is removed.
        if (m.out && m.out->pb)
            avio_closep(&m.out->pb);
        foundation::files::removeItem(m.tempPath).ok();
        return m_status;
    }
    m_status = AssetWriterStatus::Completed;
    return m_status;
}

void AssetWriter::cancelWriting() {
    AssetWriterStatus st = m_status.load();
    // A Failed writer does become Cancelled, but keeps its first error.
    if (st == AssetWriterStatus::Completed || st == AssetWriterStatus::Cancelled)
        return;
    // Changed first, so that further append calls are turned away before the file is closed.
    m_status = AssetWriterStatus::Cancelled;
    {
        std::lock_guard lock(m_lock);
        if (!m_error)
            m_error = makeAVError(kAVErrorOperationCancelled, "Writing was cancelled");
    }
    if (m_impl) {
        // Waits for a packet write in progress on another thread before closing the file under it.
        std::lock_guard lock(m_impl->muxLock);
        if (m_impl->out && m_impl->out->pb)
            avio_closep(&m_impl->out->pb);
        if (!m_impl->tempPath.empty())
            foundation::files::removeItem(m_impl->tempPath).ok();
    }
}

}  // namespace av
