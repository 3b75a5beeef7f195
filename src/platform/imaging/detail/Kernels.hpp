#pragma once
// The hot per-pixel loops, built twice (AVX2/FMA and baseline) and picked at load time.
#include <cstddef>
#include <cstdint>

namespace imaging::detail::kernels {

// p[c][i] = sum_k m[c][k] * p[k][i]
void linear4(float* const p[4], size_t n, const float m[4][4]);

// Two colour matrices of one picture, the first laid over the second:
// f = mf·p, x = mx·p, p = f + (1 − f.a)·x.
void linearOver(float* const p[4], size_t n, const float mf[4][4], const float mx[4][4]);

enum class BlendMode { SourceOver, Screen, Multiply, Exclusion, Lighten, Overlay, Dissolve };
// d = blend(k·s over d) for all four planes; t is the dissolve time (d·t + s·(1 − t)). The
// foreground's factor k (an opacity) costs no pass of its own.
void blend(BlendMode mode, float* const d[4], const float* const s[4], size_t n, float t, float k = 1);
// blend with the background first taken through the colour matrix m (d = m·d), in one pass.
// opaque: every pixel of both inputs has alpha 1 (and m keeps alpha), so the result's alpha is
// 1 too and the alpha planes are neither read nor written. Source-over and screen run fused;
// the other modes run the two steps.
void linearBlend(BlendMode mode, float* const d[4], const float* const s[4], size_t n, const float m[4][4], float k, bool opaque);
// d = k·d + c·(1 − k·d.a) for all four planes: d at opacity k laid over the one premultiplied
// colour c.
void sourceOverColor(float* const d[4], size_t n, const float c[4], float k = 1);
// linear4 with m, then sourceOverColor with c and k, in one pass.
void linearOverColor(float* const d[4], size_t n, const float m[4][4], const float c[4], float k);

// One luma row of a '420v' buffer with the chroma rows it is upsampled from: the nearest chroma
// row and the next nearest, mixed by otherWeight (chroma rows sit between luma rows).
struct NV12Row {
    const uint8_t* luma;
    const uint8_t* chroma;
    const uint8_t* chromaOther;
    float otherWeight;
    int chromaPairs;  // Cb Cr pairs in a chroma row
};
// n pixels from column x0 to float RGBA clamped to 0..1; k: luma offset, luma scale, Cr to R,
// Cb to G, Cr to G, Cb to B (as av::YCbCrDecoder).
void nv12Row(const NV12Row& row, int x0, int n, const float k[6], float* r, float* g, float* b, float* a);
// One row of float RGB to luma bytes; k: luma offset and the R, G, B factors.
void lumaRow(const float* r, const float* g, const float* b, int n, const float k[4], uint8_t* out);
// Two rows (the second may be null) to interleaved Cb Cr bytes, one pair per two columns (the
// mean of each 2x2 block); k: the Cb factors of R, G, B, then the Cr ones.
void chromaRow(const float* const rowA[3], const float* const rowB[3], int n, const float k[6], uint8_t* out);
// Float RGBA to premultiplied 8-bit RGBA or BGRA.
void rgbaRow(const float* r, const float* g, const float* b, const float* a, int n, bool bgra, uint8_t* out);

// Copies floats with vector moves (the library's memcpy uses rep movsb, which some cores run
// slowly on our buffer layouts).
void copyFloats(float* dst, const float* src, size_t n);

// Planar RGBA to interleaved (4 floats a pixel).
void interleave(const float* const planes[4], size_t n, float* rgba);
// Bilinear samples along a line from interleaved pixels; as sampleLine.
void sampleLineInterleaved(const float* rgba, int w, int h, float u0, float v0, float du, float dv, int n, float* const out[4]);

// Bilinear samples along a line: pixel i reads planes at (u0 + du·i, v0 + dv·i) in index space
// (pixel centres at integers); taps outside the w x h planes are transparent.
void sampleLine(const float* const planes[4], int w, int h, float u0, float v0, float du, float dv, int n,
                float* const out[4]);

}  // namespace imaging::detail::kernels
