#pragma once
// Asset writer: decoded frames and PCM samples in, H.264 (libx264) and AAC out, in a QuickTime
// movie (or MPEG-4). Written to "<path>.part" and renamed over the path only when finishing
// succeeds; a failed or cancelled writer leaves nothing at the path.
//
// Appends encode on the caller's thread; an input is always ready for more data.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "av/ExportSession.hpp"
#include "av/SampleBuffer.hpp"
#include "foundation/Dispatch.hpp"

namespace av {

enum class AssetWriterStatus { Unknown, Writing, Completed, Failed, Cancelled };

struct VideoOutputSettings {
    int width { 0 };
    int height { 0 };
    int crf { 18 };
    std::string x264Preset { "veryfast" };
    // Expected frame rate (a hint for the rate control; timestamps decide the timing).
    double frameRate { 30 };
    int threads { 0 };
};

struct AudioOutputSettings {
    int sampleRate { 0 };  // 0: from the first appended buffer
    int channels { 0 };
    int bitRate { 192000 };
};

class AssetWriter;

class AssetWriterInput : public std::enable_shared_from_this<AssetWriterInput> {
public:
    static std::shared_ptr<AssetWriterInput> makeVideo(VideoOutputSettings settings);
    // Without settings the audio is AAC at the rate and channels of the first buffer.
    static std::shared_ptr<AssetWriterInput> makeAudio(std::optional<AudioOutputSettings> settings = std::nullopt);
    MediaType mediaType() const { return m_type; }
    void setTransform(const AffineTransform& t) { m_transform = t; }
    AffineTransform transform() const { return m_transform; }
    void setExpectsMediaDataInRealTime(bool) {}
    bool isReadyForMoreMediaData() const;
    // Video buffers need an image buffer; audio buffers PCM data. False on failure (the writer's
    // status and error tell why) or after markAsFinished.
    bool appendSampleBuffer(const SampleBuffer& sample);
    void markAsFinished();
    // Calls block on the queue again and again while the input is ready and not finished (the
    // platform's pull model). The block appends and returns.
    void requestMediaDataWhenReady(const foundation::dispatch::QueuePtr& queue, std::function<void()> block);

    struct Impl;
    ~AssetWriterInput();

private:
    friend class AssetWriter;
    friend class AssetWriterInputPixelBufferAdaptor;
    AssetWriterInput() = default;
    MediaType m_type { MediaType::Video };
    VideoOutputSettings m_video;
    std::optional<AudioOutputSettings> m_audio;
    AffineTransform m_transform;
    std::atomic<bool> m_finished { false };
    AssetWriter* m_writer { nullptr };
    int m_index { -1 };
};

using AssetWriterInputPtr = std::shared_ptr<AssetWriterInput>;

class AssetWriterInputPixelBufferAdaptor {
public:
    static std::shared_ptr<AssetWriterInputPixelBufferAdaptor> make(const AssetWriterInputPtr& input);
    bool appendPixelBuffer(const PixelBufferPtr& buffer, const Time& presentationTime);
    const AssetWriterInputPtr& assetWriterInput() const { return m_input; }

private:
    AssetWriterInputPtr m_input;
};

class AssetWriter : public std::enable_shared_from_this<AssetWriter> {
public:
    static foundation::Result<std::shared_ptr<AssetWriter>> make(const std::string& path, FileType type = FileType::QuickTimeMovie);
    ~AssetWriter();
    const std::string& outputPath() const { return m_path; }
    bool canAddInput(const AssetWriterInputPtr& input) const;
    void addInput(const AssetWriterInputPtr& input);
    // Opens the temporary file and the encoders.
    bool startWriting();
    // Times before the session start are dropped; the file's timeline starts there.
    void startSessionAtSourceTime(const Time& t);
    void endSessionAtSourceTime(const Time& t);
    // Flushes the encoders, closes the file and renames it; the handler runs on a background queue.
    void finishWriting(std::function<void()> handler);
    // The same, blocking; returns the final status.
    AssetWriterStatus finishWritingAndWait();
    void cancelWriting();
    AssetWriterStatus status() const { return m_status.load(); }
    std::optional<Error> error() const;
    // Encoded bytes so far.
    int64_t bytesWritten() const;

    struct Impl;
    // Used by the inputs.
    bool append(AssetWriterInput& input, const SampleBuffer& sample);
    void fail(Error e);

private:
    AssetWriter() = default;
    std::string m_path;
    FileType m_type { FileType::QuickTimeMovie };
    std::vector<AssetWriterInputPtr> m_inputs;
    std::atomic<AssetWriterStatus> m_status { AssetWriterStatus::Unknown };
    mutable std::mutex m_lock;
    std::optional<Error> m_error;
    std::unique_ptr<Impl> m_impl;
};

using AssetWriterPtr = std::shared_ptr<AssetWriter>;

}  // namespace av
