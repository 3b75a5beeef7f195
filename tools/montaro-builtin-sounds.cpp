// Writes the built-in sound and music pack files: one distinct MP3 tone per file name of the
// built-in packs, into the folder given as the only argument. Run by the build.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/Files.hpp"
#include "media/MNTCatalogueRows.hpp"

namespace {

// Turns each name from mntBuiltInFileNames() into a one-second mono MP3. main creates the folder
// and walks the names, raising the pitch each time. writeTone opens the muxer and encoder, feeds
// the sine in frames of the encoder's size, flushes and closes. A tone is written to a .part file
// and gets its final name only once complete; the first failure ends the run with exit code 1.
constexpr int kSampleRate = 44100;
constexpr double kSeconds = 1.0;

// A sine tone with short fades, so that the files differ and do not click.
bool writeTone(const std::string& path, double frequency) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    AVFormatContext* format = nullptr;
    // The muxer is named explicitly because the path ends in ".part", an extension that tells
    // FFmpeg no format.
    if (!codec || avformat_alloc_output_context2(&format, nullptr, "mp3", path.c_str()) < 0)
        return false;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = encoder && stream && frame && packet;
    if (ok) {
        encoder->sample_rate = kSampleRate;
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->bit_rate = 96000;
        av_channel_layout_default(&encoder->ch_layout, 1);
        ok = avcodec_open2(encoder, codec, nullptr) == 0 && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0 &&
             avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
    }
    auto drain = [&](AVFrame* input) {
        if (avcodec_send_frame(encoder, input) < 0)
            return false;
        while (avcodec_receive_packet(encoder, packet) == 0) {
            // The encoder stamps packets in its own time base, while writing the header may have
            // given the stream another.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
        return true;
    };
    const int total = static_cast<int>(kSampleRate * kSeconds);
    const int fade = kSampleRate / 50;
    for (int start = 0; ok && start < total; start += encoder->frame_size) {
        // MP3 frames hold 1152 samples, so the last of the 39 rounds carries only 44100 - 38 *
        // 1152 = 324.
        frame->nb_samples = std::min(encoder->frame_size, total - start);
        frame->format = encoder->sample_fmt;
        // Size, format and layout are needed before the buffer is allocated, and are set again
        // each round because av_frame_unref clears them.
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        frame->pts = start;
        ok = av_frame_get_buffer(frame, 0) >= 0 && av_frame_make_writable(frame) >= 0;
        auto* samples = reinterpret_cast<float*>(frame->data[0]);
        for (int i = 0; ok && i < frame->nb_samples; ++i) {
            int n = start + i;
            // The fade lasts 882 samples (20 ms): n = 441 gives 0.5, and n = 0 is silent.
            double envelope = std::min({ 1.0, n / double(fade), (total - n) / double(fade) });
            samples[i] = static_cast<float>(0.4 * envelope * std::sin(2 * M_PI * frequency * n / kSampleRate));
        }
        ok = ok && drain(frame);
        av_frame_unref(frame);
    }
    // The null frame makes the encoder release the packets it still holds, which must be written
    // before the trailer.
    ok = ok && drain(nullptr) && av_write_trailer(format) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    // avformat_free_context does not close the file, so it is closed first.
    if (format && format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: montaro-builtin-sounds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!foundation::files::createDirectory(folder).ok()) {
        std::fprintf(stderr, "cannot create %s\n", folder.c_str());
        return 1;
    }
    // One semitone apart from 110 Hz up, so every file sounds (and encodes) differently.
    int index = 0;
    for (const auto& name : mntBuiltInFileNames()) {
        const std::string path = foundation::files::join(folder, name + ".mp3");
        const std::string part = path + ".part";
        // Index 0 gives 110 Hz and index 12 gives 220 Hz, one octave up.
        if (!writeTone(part, 110.0 * std::pow(2.0, index++ / 12.0)) || !foundation::files::moveItem(part, path).ok()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            (void)foundation::files::removeItem(part);
            return 1;
        }
    }
    return 0;
}
