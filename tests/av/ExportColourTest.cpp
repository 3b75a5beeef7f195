// Colours through a plain export: lossless patch movies in each Y'CbCr encoding a source may have
// (tagged or not, video or full range) come out as BT.709 video range with the same colours.
// Source and export are read back as raw codes by ffmpeg and turned into RGB here, by the
// formulas, so the check does not lean on the conversions it tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>

#include "av/ExportSession.hpp"
#include "foundation/Format.hpp"
#include "support/TestSupport.hpp"

using namespace av;

namespace {

constexpr int kPatchWidth = 64, kPatchHeight = 64;
// Saturated primaries and secondaries, greys, near-black and near-white.
const char* const kPatches[] = { "0x00bf00", "0xbf0000", "0x0000bf", "0xbfbf00", "0x00bfbf", "0xbf00bf", "0x808080", "0x101010",
                                 "0xf0f0f0", "0xff0000", "0x00ff00", "0x0000ff", "0x3c78b4", "0xe6a05a", "0x000000", "0xffffff" };
constexpr int kColumns = 4, kRows = 4;

// How a movie's Y'CbCr codes are meant: bt709 false stands for the BT.601 matrix, fullRange false
// for luma 16 to 235 and chroma 16 to 240.
struct Encoding {
    bool bt709;
    bool fullRange;
};

// One 8-bit 4:2:0 frame as a single run of bytes: all luma, then Cb, then Cr, each chroma plane
// half as wide and half as high. At 256 x 256, Cb starts at byte 65536 and Cr at 81920; the
// integer halving lets a 2 x 2 block of pixels share one chroma sample.
struct Planes {
    int width { 0 }, height { 0 };
    std::vector<uint8_t> bytes;
    uint8_t y(int x, int row) const { return bytes[size_t(row) * width + x]; }
    uint8_t cb(int x, int row) const { return bytes[size_t(width) * height + size_t(row / 2) * (width / 2) + x / 2]; }
    uint8_t cr(int x, int row) const {
        return bytes[size_t(width) * height + size_t(width / 2) * (height / 2) + size_t(row / 2) * (width / 2) + x / 2];
    }
};

struct Rgb {
    double r, g, b;
};

// Undoes the encoding: luma and chroma are scaled to 0 to 1 and -0.5 to 0.5, red and blue follow
// from the colour differences, and green is what remains of the luma. Video-range 126, 128, 128
// gives 110 / 219 = 0.502, a grey of about 128.
Rgb rgbOf(double y, double cb, double cr, const Encoding& e) {
    double kr = e.bt709 ? 0.2126 : 0.299, kb = e.bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
    double l = e.fullRange ? y / 255 : (y - 16) / 219;
    double u = (cb - 128) / (e.fullRange ? 255 : 224), v = (cr - 128) / (e.fullRange ? 255 : 224);
    double r = l + 2 * (1 - kr) * v, b = l + 2 * (1 - kb) * u;
    double g = (l - kr * r - kb * b) / kg;
    auto clamp = [](double c) { return std::clamp(c, 0.0, 1.0) * 255; };
    return { clamp(r), clamp(g), clamp(b) };
}

// BT.709 video-range codes of a colour.
struct Codes {
    double y, cb, cr;
};
// The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which keep the colour differences within
// half a unit. White gives 235, 128, 128; full red gives about 62.6 for luma and 240 for Cr.
Codes bt709Codes(const Rgb& c) {
    double r = c.r / 255, g = c.g / 255, b = c.b / 255;
    double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return { 16 + 219 * l, 128 + 224 * (b - l) / 1.8556, 128 + 224 * (r - l) / 1.5748 };
}

// Joins sixteen single-colour inputs through one filter graph, which starts as
// [0][1][2][3]hstack=4[row0]; and ends by stacking the four rows. On failure ffmpeg's own output
// becomes the test's message.
bool makePatchMovie(const std::string& path, int scale, const Encoding& e, bool tagged) {
    std::vector<std::string> args = { "ffmpeg", "-hide_banner", "-loglevel", "error", "-y" };
    std::string graph;
    for (int i = 0; i < kColumns * kRows; ++i) {
        args.insert(args.end(), { "-f", "lavfi", "-i",
                                  foundation::format("color=c=%s:size=%dx%d:rate=30:duration=1", kPatches[i], kPatchWidth * scale, kPatchHeight * scale) });
        graph += foundation::format("[%d]", i);
        if (i % kColumns == kColumns - 1)
            graph += foundation::format("hstack=%d[row%d];", kColumns, i / kColumns);
    }
    for (int r = 0; r < kRows; ++r)
        graph += foundation::format("[row%d]", r);
    // The scale filter does the real conversion to the wanted matrix and range; the options added
    // further down only label the stream, so label and codes have to be chosen from the same
    // Encoding.
    graph += foundation::format("vstack=%d,scale=out_color_matrix=%s:out_range=%s,format=yuv420p", kRows, e.bt709 ? "bt709" : "bt601",
                                e.fullRange ? "pc" : "tv");
    // A quantiser of 0 makes x264 lossless, so the codes read back from the source are the ones
    // the scale filter produced.
    args.insert(args.end(), { "-filter_complex", graph, "-c:v", "libx264", "-qp", "0", "-preset", "ultrafast", "-frames:v", "10" });
    if (tagged) {
        args.insert(args.end(), { "-colorspace", e.bt709 ? "bt709" : "smpte170m", "-color_primaries", e.bt709 ? "bt709" : "smpte170m",
                                  "-color_trc", e.bt709 ? "bt709" : "smpte170m" });
    }
    if (e.fullRange)
        args.insert(args.end(), { "-color_range", "pc" });
    args.push_back(path);
    std::string out;
    if (testsupport::run(args, &out) != 0) {
        ADD_FAILURE() << out;
        return false;
    }
    return true;
}

// The first frame's codes as stored (no conversion by ffmpeg).
Planes firstFrame(const std::string& movie, const std::string& raw, int width, int height) {
    Planes p;
    std::string out;
    if (testsupport::run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", movie, "-frames:v", "1", "-f", "rawvideo", raw }, &out) != 0) {
        ADD_FAILURE() << out;
        return p;
    }
    std::ifstream in(raw, std::ios::binary);
    p.bytes.assign(std::istreambuf_iterator<char>(in), {});
    p.width = width, p.height = height;
    // Luma plus two quarter-size chroma planes make 1.5 bytes a pixel; a format with another
    // layout would make the plane offsets wrong.
    EXPECT_EQ(p.bytes.size(), size_t(width) * height * 3 / 2);
    return p;
}

// ffprobe prints the fields in its own order, range first, whatever order they are asked for in;
// the expected text in the test follows that.
std::string colourTags(const std::string& movie) {
    std::string out;
    testsupport::run({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                       "stream=color_space,color_primaries,color_transfer,color_range", "-of", "csv=p=0", movie },
                     &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace

TEST(ExportColour, PlainExportKeepsEveryPatchAndIsTaggedBT709) {
    struct Case {
        const char* name;
        Encoding source;
        bool tagged;
        int scale;  // patch size multiplier: 3 gives 768 lines (HD), 1 gives 256 (SD)
    };
    // The tagged cases set the size against the tag: BT.709 on 256 lines and BT.601 on 768. An
    // export that guessed from the height would get them wrong, whereas the untagged cases have
    // nothing but the size to go by.
    const Case cases[] = {
        { "BT.709 video range, tagged", { true, false }, true, 1 },
        { "BT.709 full range, tagged", { true, true }, true, 1 },
        { "BT.601 video range, tagged", { false, false }, true, 3 },
        { "BT.601 full range, tagged", { false, true }, true, 3 },
        { "untagged HD reads as BT.709", { true, false }, false, 3 },
        { "untagged SD reads as BT.601", { false, false }, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string source = dir.file("source.mov"), exported = dir.file("export.mov");
        ASSERT_TRUE(makePatchMovie(source, c.scale, c.source, c.tagged));
        auto session = ExportSession::make(URLAsset::make(source), kExportPresetHighestQuality);
        ASSERT_TRUE(session);
        session->setOutputPath(exported);
        std::atomic<bool> done { false };
        session->exportAsynchronously([&] { done = true; });
        ASSERT_TRUE(testsupport::waitFor(done, 60));
        ASSERT_EQ(session->status(), ExportStatus::Completed) << (session->error() ? session->error()->description() : "");

        EXPECT_EQ(colourTags(exported), "tv,bt709,bt709,bt709");
        const int w = kPatchWidth * c.scale * kColumns, h = kPatchHeight * c.scale * kRows;
        Planes in = firstFrame(source, dir.file("in.yuv"), w, h);
        Planes out = firstFrame(exported, dir.file("out.yuv"), w, h);
        ASSERT_FALSE(in.bytes.empty());
        ASSERT_FALSE(out.bytes.empty());
        // Every patch's centre keeps its colour: the export's codes within 2 of the source's
        // colour written as BT.709 video range.
        for (int i = 0; i < kColumns * kRows; ++i) {
            int x = (i % kColumns) * kPatchWidth * c.scale + kPatchWidth * c.scale / 2;
            int y = (i / kColumns) * kPatchHeight * c.scale + kPatchHeight * c.scale / 2;
            // The wanted codes come from what the source really stores, not from the patch list,
            // so rounding in making the source does not count against the export.
            Codes want = bt709Codes(rgbOf(in.y(x, y), in.cb(x, y), in.cr(x, y), c.source));
            SCOPED_TRACE(kPatches[i]);
            EXPECT_NEAR(out.y(x, y), want.y, 2.0);
            EXPECT_NEAR(out.cb(x, y), want.cb, 2.0);
            EXPECT_NEAR(out.cr(x, y), want.cr, 2.0);
        }

        // Luma against the source's colours in BT.709, inside the patches (their edges carry
        // the chroma's half resolution).
        double squared = 0;
        int64_t count = 0;
        const int margin = 4;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Position within the patch; a border of 4 pixels on every side is left out, which
                // at scale 1 keeps 56 x 56 of each 64 x 64 patch.
                int px = x % (kPatchWidth * c.scale), py = y % (kPatchHeight * c.scale);
                if (px < margin || py < margin || px >= kPatchWidth * c.scale - margin || py >= kPatchHeight * c.scale - margin)
                    continue;
                double want = bt709Codes(rgbOf(in.y(x, y), in.cb(x, y), in.cr(x, y), c.source)).y;
                double d = out.y(x, y) - want;
                squared += d * d;
                ++count;
            }
        }
        double mse = squared / double(count);
        // 45 dB corresponds to a mean squared error of about 2.06, or roughly 1.4 codes. Identical
        // luma would lead to a division by zero, hence the fixed 99.
        double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
        EXPECT_GE(psnr, 45.0);
    }
}
