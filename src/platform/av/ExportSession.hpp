#pragma once
// Export session: writes an asset (usually a composition) with its video composition and audio
// mix to a movie file: H.264 by libx264 and AAC in a QuickTime (or MPEG-4) file.
//
// The file is written to "<outputPath>.part" and renamed to the output path only when the export
// completed; a failed or cancelled export deletes it, so an existing file at the output path is
// always a finished export.
//
// Decoding, compositing and encoding run as a pipeline: one decoding thread, several compositor
// requests in flight on worker threads (results put back in order), and the encoder; queues are
// bounded so memory stays bounded whatever the length.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "av/AudioMix.hpp"
#include "av/VideoComposition.hpp"

namespace av {

inline constexpr const char* kExportPresetHighestQuality = "HighestQuality";
// At most 1920 x 1080 in the picture's own orientation (long side <= 1920, short side <= 1080),
// the aspect ratio kept and both sides even; the highest-quality encoder settings. Sizes are
// judged after the track's transform, which the output keeps. A session given a video
// composition writes that composition's render size.
inline constexpr const char* kExportPreset1920x1080 = "1920x1080";

// The displayed size a preset writes for a picture displayed at that size: for 1920x1080 scaled
// down to fit (never up) and floored to even sides of at least 2; other presets keep the size.
Size exportPresetOutputSize(const std::string& presetName, const Size& displaySize);

// Whether an error (or one under it) is the disk running out of space or quota: the POSIX codes
// 28 and 34 that the platform reports, and ENOSPC and EDQUOT.
bool isLowDiskError(const Error& error);

// AppleM4A: an MPEG-4 audio file (".m4a").
enum class FileType { QuickTimeMovie, MPEG4, AppleM4A };

// Encoder settings of a preset.
struct EncoderSettings {
    int crf { 18 };
    std::string x264Preset { "veryfast" };
    int audioBitRate { 192000 };
    int audioSampleRate { 48000 };
    int audioChannels { 2 };
    int threads { 0 };  // 0 = automatic
};

// The settings of the highest-quality preset: from the settings file ("export.highestQuality.crf",
// ".x264Preset", ".audioBitRate"; defaults CRF 18, veryfast, AAC 192 kb/s) unless set here.
EncoderSettings highestQualityEncoderSettings();
void setHighestQualityEncoderSettings(const EncoderSettings& settings);

enum class ExportStatus { Unknown, Waiting, Exporting, Completed, Failed, Cancelled };

class ExportSession : public std::enable_shared_from_this<ExportSession> {
public:
    // Null when the preset is unknown or the asset is not readable.
    static std::shared_ptr<ExportSession> make(const AssetPtr& asset, const std::string& presetName);
    static std::vector<std::string> allExportPresets();
    static std::vector<std::string> exportPresetsCompatibleWithAsset(const AssetPtr& asset);
    ~ExportSession();

    const std::string& presetName() const { return m_preset; }
    const AssetPtr& asset() const { return m_asset; }
    void setOutputPath(std::string path) { m_outputPath = std::move(path); }
    const std::string& outputPath() const { return m_outputPath; }
    void setOutputFileType(FileType t) { m_fileType = t; }
    FileType outputFileType() const { return m_fileType; }
    void setVideoComposition(VideoCompositionPtr vc) { m_videoComposition = std::move(vc); }
    const VideoCompositionPtr& videoComposition() const { return m_videoComposition; }
    void setAudioMix(AudioMixPtr mix) { m_audioMix = std::move(mix); }
    const AudioMixPtr& audioMix() const { return m_audioMix; }
    // Default: the whole asset. Clipped to the asset's duration.
    void setTimeRange(const TimeRange& r) { m_timeRange = r; }
    TimeRange timeRange() const { return m_timeRange; }
    void setShouldOptimizeForNetworkUse(bool v) { m_fastStart = v; }
    // Settings of this session (starts from the preset's).
    EncoderSettings encoderSettings() const { return m_settings; }
    void setEncoderSettings(const EncoderSettings& s) { m_settings = s; }

    // The output's size in bytes for the time range with a margin, from the pixel rate, the
    // length and the audio bit rate (for free-space checks).
    int64_t estimatedOutputFileLength();

    // Starts the export on its own threads; the handler runs once, on a background thread, when
    // the status is final (Completed, Failed or Cancelled).
    void exportAsynchronously(std::function<void()> handler);
    void cancelExport();
    ExportStatus status() const { return m_status.load(); }
    // Fraction done, 0 to 1.
    float progress() const { return m_progress.load(); }
    std::optional<Error> error() const;

    struct Stats {
        int64_t framesWritten { 0 };
        int64_t audioFramesWritten { 0 };
        double seconds { 0 };
    };
    Stats stats() const;

private:
    struct Run;
    ExportSession() = default;
    void run();
    void finish(ExportStatus status, std::optional<Error> error);

    AssetPtr m_asset;
    std::string m_preset;
    std::string m_outputPath;
    FileType m_fileType { FileType::QuickTimeMovie };
    VideoCompositionPtr m_videoComposition;
    AudioMixPtr m_audioMix;
    TimeRange m_timeRange { TimeRange::invalid() };
    bool m_fastStart { false };
    EncoderSettings m_settings;
    std::atomic<ExportStatus> m_status { ExportStatus::Unknown };
    std::atomic<float> m_progress { 0 };
    std::atomic<bool> m_cancel { false };
    mutable std::mutex m_lock;
    std::optional<Error> m_error;
    Stats m_stats;
    std::function<void()> m_handler;
    std::thread m_thread;
};

using ExportSessionPtr = std::shared_ptr<ExportSession>;

}  // namespace av
