#pragma once
// Asset reader: decoded frames or PCM samples of one track of a file asset, in presentation
// order, optionally restricted to a time range (the first frame is the one shown at the start).
#include <memory>

#include "av/SampleBuffer.hpp"

namespace av {

enum class AssetReaderStatus { Unknown, Reading, Completed, Failed, Cancelled };

struct ReaderOutputSettings {
    // Video: the pixel format of the frames ('420v' by default).
    PixelFormat pixelFormat { PixelFormat::YUV420BiPlanarVideoRange };
    // Audio: linear PCM; 0 keeps the source's rate / channel count.
    int sampleRate { 0 };
    int channels { 0 };
    SampleFormat sampleFormat { SampleFormat::Int16 };
};

class AssetReader;

class AssetReaderTrackOutput {
public:
    static std::shared_ptr<AssetReaderTrackOutput> make(const AssetTrackPtr& track, ReaderOutputSettings settings = {});
    ~AssetReaderTrackOutput();
    const AssetTrackPtr& track() const { return m_track; }
    MediaType mediaType() const { return m_track ? m_track->mediaType() : MediaType::Other; }
    // Kept for the platform's shape; samples are always fresh copies here.
    void setAlwaysCopiesSampleData(bool) {}
    // The next sample, or null at the end (or on failure: see the reader's status).
    SampleBufferPtr copyNextSampleBuffer();

    struct Impl;

private:
    friend class AssetReader;
    AssetReaderTrackOutput() = default;
    AssetTrackPtr m_track;
    ReaderOutputSettings m_settings;
    std::unique_ptr<Impl> m_impl;
    AssetReader* m_reader { nullptr };
};

using AssetReaderTrackOutputPtr = std::shared_ptr<AssetReaderTrackOutput>;

class AssetReader {
public:
    // Fails when the asset cannot be read.
    static foundation::Result<std::shared_ptr<AssetReader>> make(const AssetPtr& asset);
    ~AssetReader();
    // Default: the whole asset.
    void setTimeRange(const TimeRange& r) { m_timeRange = r; }
    TimeRange timeRange() const { return m_timeRange; }
    bool canAddOutput(const AssetReaderTrackOutputPtr& output) const;
    void addOutput(const AssetReaderTrackOutputPtr& output);
    // Opens the decoders; false (and Failed with an error) when that fails.
    bool startReading();
    void cancelReading();
    AssetReaderStatus status() const { return m_status; }
    std::optional<Error> error() const { return m_error; }

    // Used by the outputs.
    void markFailed(Error e);
    void markOutputDone();

private:
    AssetReader() = default;
    AssetPtr m_asset;
    TimeRange m_timeRange { TimeRange::invalid() };
    std::vector<AssetReaderTrackOutputPtr> m_outputs;
    AssetReaderStatus m_status { AssetReaderStatus::Unknown };
    std::optional<Error> m_error;
    size_t m_done { 0 };
};

using AssetReaderPtr = std::shared_ptr<AssetReader>;

// Whether the asset is a movie with a picture: a video track whose first frame decodes. Success,
// or the reason (no video track, or no frame could be decoded).
foundation::Status checkFirstPictureDecodes(const AssetPtr& asset);

}  // namespace av
