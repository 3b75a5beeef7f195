/*
 * Decodes one audio stream and hands it out as interleaved float frames at the requested channel
 * count, beginning at a start time. open() sets up the demuxer, decoder and resampler and seeks
 * near the start. read() then serves frames from m_buffer and calls decodeMore() whenever that
 * runs empty, which pushes packets through the decoder and resampler into the buffer. Position and
 * end flags carry over between calls without a lock, so one stream must not be read from two
 * threads at once.
 */
#include "av/detail/AudioStream.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace av::detail {

using foundation::Result;

Result<std::unique_ptr<AudioStream>> AudioStream::open(const TrackSource& source, const Time& startTime, int outRate, int outChannels,
                                                       double slowdown) {
    auto fmt = MNT_TRY(openInput(source));
    if (source.streamIndex < 0 || source.streamIndex >= static_cast<int>(fmt->nb_streams))
        return makeAVError(kAVErrorDecodeFailed, "The audio stream is missing");
    // Discarded streams are skipped by the demuxer, which spares reading packets nobody decodes.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != source.streamIndex)
            fmt->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = fmt->streams[source.streamIndex];
    auto codec = MNT_TRY(openDecoder(st, 1));
    std::unique_ptr<AudioStream> a(new AudioStream());
    a->m_stream = source.streamIndex;
    a->m_outChannels = outChannels;
    a->m_pkt = makePacket();
    a->m_frame = makeFrame();
    a->m_startPts = ptsFromTimeFloor(startTime, st->time_base);
    if (a->m_startPts == AV_NOPTS_VALUE)
        a->m_startPts = 0;
    // The backward seek aims at or before the start, so decoding may begin early; decodeMore()
    // cuts off the surplus samples.
    if (a->m_startPts > 0)
        av_seek_frame(fmt.get(), source.streamIndex, a->m_startPts, AVSEEK_FLAG_BACKWARD);
    // Slow motion by factor r: resample to r times the output rate and play those at the output rate.
    a->m_swrOutRate = std::max(1, static_cast<int>(std::lround(outRate * (slowdown > 0 ? slowdown : 1.0))));
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, outChannels);
    AVChannelLayout inLayout = codec->ch_layout;
    // Such a stream states only its channel count, so the default layout for that count tells the
    // resampler how to mix.
    if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, codec->ch_layout.nb_channels);
    SwrContext* raw = nullptr;
    swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, a->m_swrOutRate, &inLayout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
    // A low-frequency channel folded into outputs without one reaches them as the centre does
    // (-3 dB in each of left and right) instead of being dropped: swresample splits it like the
    // centre, so its own level is 1.
    if (raw)
        av_opt_set_double(raw, "lfe_mix_level", 1.0, 0);
    // Options are read by swr_init, so the mix level has to be set before it.
    if (!raw || swr_init(raw) < 0) {
        swr_free(&raw);
        return makeAVError(kAVErrorDecodeFailed, "The audio could not be resampled");
    }
    a->m_swr.reset(raw);
    a->m_fmt = std::move(fmt);
    a->m_codec = std::move(codec);
    return a;
}

AudioStream::~AudioStream() = default;

int AudioStream::sourceSampleRate() const { return m_codec->sample_rate; }
int AudioStream::sourceChannels() const { return m_codec->ch_layout.nb_channels; }

// True means the buffer is worth checking again, not that samples were added; false means the
// stream has ended.
Result<bool> AudioStream::decodeMore() {
    if (m_flushed)
        return false;
    for (;;) {
        int err = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (err == 0) {
            AVFrame* f = m_frame.get();
            AVRational tb = m_fmt->streams[m_stream]->time_base;
            int skip = 0;
            int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            // With a 1/1000 time base, a start of 1010 and a frame at 1000, 10 ticks at 48000 Hz
            // are 480 samples to skip. A frame entirely before the start leaves n at 0.
            if (pts != AV_NOPTS_VALUE && pts < m_startPts) {
                // Drop the samples before the start time, exactly.
                int64_t skipped = av_rescale_q(m_startPts - pts, tb, { 1, f->sample_rate });
                skip = static_cast<int>(std::min<int64_t>(skipped, f->nb_samples));
            }
            int n = f->nb_samples - skip;
            if (n > 0) {
                const uint8_t* in[AV_NUM_DATA_POINTERS] = { nullptr };
                int bps = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
                bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
                int ch = f->ch_layout.nb_channels;
                for (int c = 0; c < (planar ? ch : 1); ++c)
                    in[c] = f->extended_data[c] + static_cast<size_t>(skip) * bps * (planar ? 1 : ch);
                int maxOut = swr_get_out_samples(m_swr.get(), n);
                size_t old = m_buffer.size();
                m_buffer.resize(old + static_cast<size_t>(maxOut) * m_outChannels);
                // Taken after the resize, which may have moved the storage. The size was an upper
                // bound and is cut to the real count afterwards.
                uint8_t* out[1] = { reinterpret_cast<uint8_t*>(m_buffer.data() + old) };
                int got = swr_convert(m_swr.get(), out, maxOut, in, n);
                m_buffer.resize(old + static_cast<size_t>(std::max(got, 0)) * m_outChannels);
            }
            av_frame_unref(f);
            return true;
        }
        if (err == AVERROR_EOF) {
            // Drain the resampler's delay.
            int maxOut = swr_get_out_samples(m_swr.get(), 0);
            if (maxOut > 0) {
                size_t old = m_buffer.size();
                m_buffer.resize(old + static_cast<size_t>(maxOut) * m_outChannels);
                uint8_t* out[1] = { reinterpret_cast<uint8_t*>(m_buffer.data() + old) };
                int got = swr_convert(m_swr.get(), out, maxOut, nullptr, 0);
                m_buffer.resize(old + static_cast<size_t>(std::max(got, 0)) * m_outChannels);
            }
            // Later calls now return false, while this one returns true so that read() collects
            // the drained tail.
            m_flushed = true;
            return true;
        }
        if (err != AVERROR(EAGAIN))
            return ffError(kAVErrorDecodeFailed, "The audio could not be decoded", err);
        if (m_inputEnded) {
            m_flushed = true;
            return false;
        }
        err = av_read_frame(m_fmt.get(), m_pkt.get());
        // A failed read counts as the end of input. The null packet makes the decoder give out its
        // held frames and then report EOF.
        if (err < 0) {
            m_inputEnded = true;
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        if (m_pkt->stream_index == m_stream)
            (void)avcodec_send_packet(m_codec.get(), m_pkt.get());
        av_packet_unref(m_pkt.get());
    }
}

Result<int64_t> AudioStream::read(float* out, int64_t n) {
    int64_t done = 0;
    while (done < n) {
        // m_readPos and the buffer size count floats, while n and done count frames.
        size_t avail = (m_buffer.size() - m_readPos) / static_cast<size_t>(m_outChannels);
        // Clearing happens only once everything is consumed, so no samples are lost and the
        // allocation is reused.
        if (avail == 0) {
            m_buffer.clear();
            m_readPos = 0;
            if (!MNT_TRY(decodeMore()))
                break;
            continue;
        }
        size_t take = std::min<size_t>(avail, static_cast<size_t>(n - done));
        std::memcpy(out + done * m_outChannels, m_buffer.data() + m_readPos, take * m_outChannels * sizeof(float));
        m_readPos += take * m_outChannels;
        done += static_cast<int64_t>(take);
    }
    return done;
}

}  // namespace av::detail
