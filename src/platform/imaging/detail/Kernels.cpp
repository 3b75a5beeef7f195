#include "imaging/detail/Kernels.hpp"

#include <algorithm>

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

// The AVX-512 build has 32 vector registers: a colour matrix and the values it works on fit
// without spilling, and the narrowing stores of the byte rows are single instructions.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define MNT_KERNEL __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define MNT_KERNEL
#endif

namespace imaging::detail::kernels {

namespace {
inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }
// floor without a library call (exact for |v| < 2^31).
inline int floorInt(float v) {
    int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}
}  // namespace

MNT_KERNEL void linear4(float* const p[4], size_t n, const float m[4][4]) {
    float* __restrict R = p[0];
    float* __restrict G = p[1];
    float* __restrict B = p[2];
    float* __restrict A = p[3];
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], m03 = m[0][3];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2], m13 = m[1][3];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2], m23 = m[2][3];
    const float m30 = m[3][0], m31 = m[3][1], m32 = m[3][2], m33 = m[3][3];
    // Terms whose factor is 0 add exactly nothing, so the common shapes skip them: a scale of
    // each component (opacity, exposure), and colour steps that only scale alpha.
    bool alphaScaled = m30 == 0 && m31 == 0 && m32 == 0;
    bool diagonal = alphaScaled && m01 == 0 && m02 == 0 && m03 == 0 && m10 == 0 && m12 == 0 && m13 == 0 && m20 == 0 && m21 == 0 &&
                    m23 == 0;
    if (diagonal) {
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            R[i] = m00 * R[i];
            G[i] = m11 * G[i];
            B[i] = m22 * B[i];
            A[i] = m33 * A[i];
        }
        return;
    }
    if (alphaScaled && m33 == 1) {
        // Alpha kept as it is.
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = R[i], g = G[i], b = B[i], a = A[i];
            R[i] = m00 * r + m01 * g + m02 * b + m03 * a;
            G[i] = m10 * r + m11 * g + m12 * b + m13 * a;
            B[i] = m20 * r + m21 * g + m22 * b + m23 * a;
        }
        return;
    }
    if (alphaScaled) {
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = R[i], g = G[i], b = B[i], a = A[i];
            R[i] = m00 * r + m01 * g + m02 * b + m03 * a;
            G[i] = m10 * r + m11 * g + m12 * b + m13 * a;
            B[i] = m20 * r + m21 * g + m22 * b + m23 * a;
            A[i] = m33 * a;
        }
        return;
    }
    #pragma GCC ivdep
    for (size_t i = 0; i < n; ++i) {
        float r = R[i], g = G[i], b = B[i], a = A[i];
        R[i] = m00 * r + m01 * g + m02 * b + m03 * a;
        G[i] = m10 * r + m11 * g + m12 * b + m13 * a;
        B[i] = m20 * r + m21 * g + m22 * b + m23 * a;
        A[i] = m30 * r + m31 * g + m32 * b + m33 * a;
    }
}

MNT_KERNEL void linearOver(float* const p[4], size_t n, const float mf[4][4], const float mx[4][4]) {
    float* __restrict R = p[0];
    float* __restrict G = p[1];
    float* __restrict B = p[2];
    float* __restrict A = p[3];
    float f[4][4], x[4][4];
    bool under = false;  // whether mx is more than the identity
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) {
            f[i][k] = mf[i][k], x[i][k] = mx[i][k];
            under = under || mx[i][k] != (i == k ? 1.0f : 0.0f);
        }
    // A filter over its own picture: the identity's terms (1·c and 0·the others) are exact, and
    // so is a foreground alpha that only scales alpha.
    if (!under && f[3][0] == 0 && f[3][1] == 0 && f[3][2] == 0) {
        const float f00 = f[0][0], f01 = f[0][1], f02 = f[0][2], f03 = f[0][3];
        const float f10 = f[1][0], f11 = f[1][1], f12 = f[1][2], f13 = f[1][3];
        const float f20 = f[2][0], f21 = f[2][1], f22 = f[2][2], f23 = f[2][3];
        const float f33 = f[3][3];
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = R[i], g = G[i], b = B[i], a = A[i];
            float fa = f33 * a;
            float k = 1 - fa;
            R[i] = f00 * r + f01 * g + f02 * b + f03 * a + r * k;
            G[i] = f10 * r + f11 * g + f12 * b + f13 * a + g * k;
            B[i] = f20 * r + f21 * g + f22 * b + f23 * a + b * k;
            A[i] = fa + a * k;
        }
        return;
    }
    #pragma GCC ivdep
    for (size_t i = 0; i < n; ++i) {
        float r = R[i], g = G[i], b = B[i], a = A[i];
        float fa = f[3][0] * r + f[3][1] * g + f[3][2] * b + f[3][3] * a;
        float k = 1 - fa;
        R[i] = f[0][0] * r + f[0][1] * g + f[0][2] * b + f[0][3] * a + (x[0][0] * r + x[0][1] * g + x[0][2] * b + x[0][3] * a) * k;
        G[i] = f[1][0] * r + f[1][1] * g + f[1][2] * b + f[1][3] * a + (x[1][0] * r + x[1][1] * g + x[1][2] * b + x[1][3] * a) * k;
        B[i] = f[2][0] * r + f[2][1] * g + f[2][2] * b + f[2][3] * a + (x[2][0] * r + x[2][1] * g + x[2][2] * b + x[2][3] * a) * k;
        A[i] = fa + (x[3][0] * r + x[3][1] * g + x[3][2] * b + x[3][3] * a) * k;
    }
}

MNT_KERNEL void sourceOverColor(float* const d[4], size_t n, const float c[4], float k) {
    float* __restrict R = d[0];
    float* __restrict G = d[1];
    float* __restrict B = d[2];
    float* __restrict A = d[3];
    const float cr = c[0], cg = c[1], cb = c[2], ca = c[3];
    #pragma GCC ivdep
    for (size_t i = 0; i < n; ++i) {
        float r = k * R[i], g = k * G[i], b = k * B[i], a = k * A[i];
        float u = 1 - a;
        R[i] = r + cr * u;
        G[i] = g + cg * u;
        B[i] = b + cb * u;
        A[i] = a + ca * u;
    }
}

MNT_KERNEL void linearOverColor(float* const d[4], size_t n, const float m[4][4], const float c[4], float k) {
    float* __restrict R = d[0];
    float* __restrict G = d[1];
    float* __restrict B = d[2];
    float* __restrict A = d[3];
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], m03 = m[0][3];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2], m13 = m[1][3];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2], m23 = m[2][3];
    const float m30 = m[3][0], m31 = m[3][1], m32 = m[3][2], m33 = m[3][3];
    const float cr = c[0], cg = c[1], cb = c[2], ca = c[3];
    // A layer at full strength whose step only scales alpha, over a grey-free colour (a black
    // or transparent canvas): the terms left out are exact zeros and factors of 1.
    if (k == 1 && m30 == 0 && m31 == 0 && m32 == 0 && cr == 0 && cg == 0 && cb == 0) {
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = R[i], g = G[i], b = B[i], a = A[i];
            float sa = m33 * a;
            R[i] = m00 * r + m01 * g + m02 * b + m03 * a;
            G[i] = m10 * r + m11 * g + m12 * b + m13 * a;
            B[i] = m20 * r + m21 * g + m22 * b + m23 * a;
            A[i] = sa + ca * (1 - sa);
        }
        return;
    }
    #pragma GCC ivdep
    for (size_t i = 0; i < n; ++i) {
        float r = R[i], g = G[i], b = B[i], a = A[i];
        float sr = k * (m00 * r + m01 * g + m02 * b + m03 * a);
        float sg = k * (m10 * r + m11 * g + m12 * b + m13 * a);
        float sb = k * (m20 * r + m21 * g + m22 * b + m23 * a);
        float sa = k * (m30 * r + m31 * g + m32 * b + m33 * a);
        float u = 1 - sa;
        R[i] = sr + cr * u;
        G[i] = sg + cg * u;
        B[i] = sb + cb * u;
        A[i] = sa + ca * u;
    }
}

MNT_KERNEL void blend(BlendMode mode, float* const d[4], const float* const s[4], size_t n, float t, float k) {
    float* __restrict dr = d[0];
    float* __restrict dg = d[1];
    float* __restrict db = d[2];
    float* __restrict da = d[3];
    const float* __restrict sr = s[0];
    const float* __restrict sg = s[1];
    const float* __restrict sb = s[2];
    const float* __restrict sa = s[3];
    switch (mode) {
    case BlendMode::SourceOver:
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = k * sr[i], g = k * sg[i], b = k * sb[i], a = k * sa[i];
            float u = 1 - a;
            dr[i] = r + dr[i] * u;
            dg[i] = g + dg[i] * u;
            db[i] = b + db[i] * u;
            da[i] = a + da[i] * u;
        }
        break;
    case BlendMode::Screen:
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = k * sr[i], g = k * sg[i], b = k * sb[i], a = k * sa[i];
            dr[i] = r + dr[i] - r * dr[i];
            dg[i] = g + dg[i] - g * dg[i];
            db[i] = b + db[i] - b * db[i];
            da[i] = a + da[i] - a * da[i];
        }
        break;
    case BlendMode::Multiply:
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = k * sr[i], g = k * sg[i], b = k * sb[i], a = k * sa[i];
            float ks = 1 - da[i], kd = 1 - a;
            dr[i] = r * dr[i] + r * ks + dr[i] * kd;
            dg[i] = g * dg[i] + g * ks + dg[i] * kd;
            db[i] = b * db[i] + b * ks + db[i] * kd;
            da[i] = a + da[i] - a * da[i];
        }
        break;
    case BlendMode::Exclusion:
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = k * sr[i], g = k * sg[i], b = k * sb[i], a = k * sa[i];
            dr[i] = r + dr[i] - 2 * r * dr[i];
            dg[i] = g + dg[i] - 2 * g * dg[i];
            db[i] = b + db[i] - 2 * b * db[i];
            da[i] = a + da[i] - a * da[i];
        }
        break;
    case BlendMode::Lighten:
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = k * sr[i], g = k * sg[i], b = k * sb[i], a = k * sa[i];
            float ks = 1 - da[i], kd = 1 - a;
            dr[i] = std::max(r * da[i], dr[i] * a) + r * ks + dr[i] * kd;
            dg[i] = std::max(g * da[i], dg[i] * a) + g * ks + dg[i] * kd;
            db[i] = std::max(b * da[i], db[i] * a) + b * ks + db[i] * kd;
            da[i] = a + da[i] - a * da[i];
        }
        break;
    case BlendMode::Overlay:
        // B(cs, cb) = cb <= 0.5 ? 2·cs·cb : 1 − 2·(1 − cs)·(1 − cb) on straight colour; in
        // premultiplied terms 2·s·d when 2·d <= da, else sa·da − 2·(da − d)·(sa − s).
        for (int c = 0; c < 3; ++c) {
            float* __restrict dc = d[c];
            const float* __restrict sc = s[c];
            #pragma GCC ivdep
            for (size_t i = 0; i < n; ++i) {
                float as = k * sa[i], ab = da[i], cs = k * sc[i], cb = dc[i];
                float low = 2 * cs * cb, high = as * ab - 2 * (ab - cb) * (as - cs);
                float mix = (2 * cb <= ab) ? low : high;
                dc[i] = cs * (1 - ab) + cb * (1 - as) + mix;
            }
        }
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float a = k * sa[i];
            da[i] = a + da[i] - a * da[i];
        }
        break;
    case BlendMode::Dissolve: {
        float u = 1 - t;
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            dr[i] = dr[i] * t + (k * sr[i]) * u;
            dg[i] = dg[i] * t + (k * sg[i]) * u;
            db[i] = db[i] * t + (k * sb[i]) * u;
            da[i] = da[i] * t + (k * sa[i]) * u;
        }
        break;
    }
    }
}

MNT_KERNEL void linearBlend(BlendMode mode, float* const d[4], const float* const s[4], size_t n, const float m[4][4], float k,
                            bool opaque) {
    if (mode != BlendMode::SourceOver && mode != BlendMode::Screen) {
        linear4(d, n, m);
        blend(mode, d, s, n, 0, k);
        return;
    }
    float* __restrict dr = d[0];
    float* __restrict dg = d[1];
    float* __restrict db = d[2];
    float* __restrict da = d[3];
    const float* __restrict sr = s[0];
    const float* __restrict sg = s[1];
    const float* __restrict sb = s[2];
    const float* __restrict sa = s[3];
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], m03 = m[0][3];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2], m13 = m[1][3];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2], m23 = m[2][3];
    const float m30 = m[3][0], m31 = m[3][1], m32 = m[3][2], m33 = m[3][3];
    const bool screen = mode == BlendMode::Screen;
    if (opaque) {
        // Both alphas are 1: the alpha column of m is an offset, the foreground's alpha is k,
        // and the result's alpha (k + 1 − k, or k + (1 − k)) stays 1.
        const float u = 1 - k;
        if (screen) {
            #pragma GCC ivdep
            for (size_t i = 0; i < n; ++i) {
                float r = dr[i], g = dg[i], b = db[i];
                float xr = m00 * r + m01 * g + m02 * b + m03, xg = m10 * r + m11 * g + m12 * b + m13, xb = m20 * r + m21 * g + m22 * b + m23;
                float fr = k * sr[i], fg = k * sg[i], fb = k * sb[i];
                dr[i] = fr + xr - fr * xr;
                dg[i] = fg + xg - fg * xg;
                db[i] = fb + xb - fb * xb;
            }
        } else {
            #pragma GCC ivdep
            for (size_t i = 0; i < n; ++i) {
                float r = dr[i], g = dg[i], b = db[i];
                float xr = m00 * r + m01 * g + m02 * b + m03, xg = m10 * r + m11 * g + m12 * b + m13, xb = m20 * r + m21 * g + m22 * b + m23;
                dr[i] = k * sr[i] + xr * u;
                dg[i] = k * sg[i] + xg * u;
                db[i] = k * sb[i] + xb * u;
            }
        }
        return;
    }
    if (screen) {
        #pragma GCC ivdep
        for (size_t i = 0; i < n; ++i) {
            float r = dr[i], g = dg[i], b = db[i], a = da[i];
            float xr = m00 * r + m01 * g + m02 * b + m03 * a, xg = m10 * r + m11 * g + m12 * b + m13 * a;
            float xb = m20 * r + m21 * g + m22 * b + m23 * a, xa = m30 * r + m31 * g + m32 * b + m33 * a;
            float fr = k * sr[i], fg = k * sg[i], fb = k * sb[i], fa = k * sa[i];
            dr[i] = fr + xr - fr * xr;
            dg[i] = fg + xg - fg * xg;
            db[i] = fb + xb - fb * xb;
            da[i] = fa + xa - fa * xa;
        }
        return;
    }
    #pragma GCC ivdep
    for (size_t i = 0; i < n; ++i) {
        float r = dr[i], g = dg[i], b = db[i], a = da[i];
        float xr = m00 * r + m01 * g + m02 * b + m03 * a, xg = m10 * r + m11 * g + m12 * b + m13 * a;
        float xb = m20 * r + m21 * g + m22 * b + m23 * a, xa = m30 * r + m31 * g + m32 * b + m33 * a;
        float fa = k * sa[i], u = 1 - fa;
        dr[i] = k * sr[i] + xr * u;
        dg[i] = k * sg[i] + xg * u;
        db[i] = k * sb[i] + xb * u;
        da[i] = fa + xa * u;
    }
}

namespace {

MNT_KERNEL void nv12RowPortable(const NV12Row& row, int x0, int n, const float k[6], float* __restrict r, float* __restrict g,
                                float* __restrict b, float* __restrict a) {
    constexpr int kChunk = 256;
    float U[kChunk], V[kChunk];
    float pairU[kChunk / 2 + 3], pairV[kChunk / 2 + 3];
    const float otherWeight = row.otherWeight, nearWeight = 1.0f - row.otherWeight;
    const float lumaOffset = k[0], lumaScale = k[1], crToR = k[2], cbToG = k[3], crToG = k[4], cbToB = k[5];
    for (int start = 0; start < n; start += kChunk) {
        int m = std::min(kChunk, n - start);
        // Chroma sits on the even columns: an even column takes its pair, an odd one the mean of
        // the pairs either side (the last pair repeats at the right edge).
        int first = x0 + start;
        int p0 = first >> 1;
        int p1 = std::min((first + m) >> 1, row.chromaPairs - 1);
        int count = p1 - p0 + 1;
        const uint8_t* cn = row.chroma + 2 * p0;
        const uint8_t* co = row.chromaOther + 2 * p0;
        for (int q = 0; q < count; ++q) {
            pairU[q] = nearWeight * float(cn[2 * q]) + otherWeight * float(co[2 * q]) - 128.0f;
            pairV[q] = nearWeight * float(cn[2 * q + 1]) + otherWeight * float(co[2 * q + 1]) - 128.0f;
        }
        pairU[count] = pairU[count - 1];
        pairV[count] = pairV[count - 1];
        int col = 0, q = 0;
        if (first & 1) {
            U[0] = 0.5f * (pairU[0] + pairU[1]);
            V[0] = 0.5f * (pairV[0] + pairV[1]);
            col = 1, q = 1;
        }
        for (; col + 1 < m; col += 2, ++q) {
            U[col] = pairU[q], U[col + 1] = 0.5f * (pairU[q] + pairU[q + 1]);
            V[col] = pairV[q], V[col + 1] = 0.5f * (pairV[q] + pairV[q + 1]);
        }
        if (col < m) {
            U[col] = pairU[q];
            V[col] = pairV[q];
        }
        const uint8_t* y = row.luma + start;
        float* R = r + start;
        float* G = g + start;
        float* B = b + start;
        float* A = a + start;
        // Decoded sources are clamped to the nominal range: no super-whites or sub-blacks.
        #pragma GCC ivdep
        for (int i = 0; i < m; ++i) {
            float yy = (float(y[i]) - lumaOffset) * lumaScale;
            R[i] = clamp01(yy + crToR * V[i]);
            G[i] = clamp01(yy + cbToG * U[i] + crToG * V[i]);
            B[i] = clamp01(yy + cbToB * U[i]);
            A[i] = 1.0f;
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define MNT_AVX2 __attribute__((target("avx2,fma"), always_inline)) inline

// The row's decode factors, broadcast once per row. Chroma arrives eight times its value (see
// nv12Block16), so its factors are an eighth of av::YCbCrDecoder's.
struct NV12Factors {
    __m256 lumaScale, lumaShift, crToR, cbToG, crToG, cbToB;
};

MNT_AVX2 NV12Factors nv12Factors(const float k[6]) {
    return { _mm256_set1_ps(k[1]), _mm256_set1_ps(-k[0] * k[1]), _mm256_set1_ps(k[2] / 8), _mm256_set1_ps(k[3] / 8),
             _mm256_set1_ps(k[4] / 8), _mm256_set1_ps(k[5] / 8) };
}

MNT_AVX2 __m256 clamp01x8(__m256 x) { return _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f)); }

// Eight pixels: luma bytes at y and, per column, Cb in the low and Cr in the high 16 bits of a
// 32-bit lane (signed, eight times their value centred on 0).
MNT_AVX2 void rgb8(const uint8_t* y, __m256i chroma, const NV12Factors& f, float* r, float* g, float* b, float* a) {
    __m256 luma = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y))));
    __m256 yy = _mm256_fmadd_ps(luma, f.lumaScale, f.lumaShift);
    __m256 u = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(chroma, 16), 16));
    __m256 v = _mm256_cvtepi32_ps(_mm256_srai_epi32(chroma, 16));
    _mm256_storeu_ps(r, clamp01x8(_mm256_fmadd_ps(f.crToR, v, yy)));
    _mm256_storeu_ps(g, clamp01x8(_mm256_fmadd_ps(f.cbToG, u, _mm256_fmadd_ps(f.crToG, v, yy))));
    _mm256_storeu_ps(b, clamp01x8(_mm256_fmadd_ps(f.cbToB, u, yy)));
    _mm256_storeu_ps(a, _mm256_set1_ps(1.0f));
}

// Pairs p to p + 7 (16 bytes at row) of the nearest and the other chroma row, mixed 3:1 in
// 16-bit integers: four times the mixed value.
MNT_AVX2 __m256i mixedPairs8(const uint8_t* near, const uint8_t* other) {
    __m256i n = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near)));
    __m256i o = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(other)));
    return _mm256_add_epi16(_mm256_add_epi16(n, _mm256_slli_epi16(n, 1)), o);
}

// Sixteen pixels from column c (absolute; luma at y) to r, g, b, a. Even columns take their
// pair, odd ones the mean of the pairs either side, so a block from an odd column is the one
// from the column before with the two kinds of column swapped. Reads pairs c / 2 to c / 2 + 8.
// The chroma rows mix a quarter of the other row in (the only weight this path takes), in
// integers: every value is exact until it meets the float factors.
MNT_AVX2 void nv12Block16(const NV12Row& row, int c, const uint8_t* y, const NV12Factors& f, float* r, float* g, float* b, float* a) {
    const __m256i centre = _mm256_set1_epi16(8 * 128);
    int p = c >> 1;
    __m256i m0 = mixedPairs8(row.chroma + 2 * p, row.chromaOther + 2 * p);
    __m256i m1 = mixedPairs8(row.chroma + 2 * p + 2, row.chromaOther + 2 * p + 2);
    __m256i means = _mm256_sub_epi16(_mm256_add_epi16(m0, m1), centre);
    __m256i pairs = _mm256_sub_epi16(_mm256_slli_epi16((c & 1) ? m1 : m0, 1), centre);
    // One Cb Cr pair is one 32-bit lane: interleave the two kinds of column, then put the
    // 128-bit halves in column order.
    __m256i first = (c & 1) ? means : pairs, second = (c & 1) ? pairs : means;
    __m256i lo = _mm256_unpacklo_epi32(first, second), hi = _mm256_unpackhi_epi32(first, second);
    rgb8(y, _mm256_permute2x128_si256(lo, hi, 0x20), f, r, g, b, a);
    rgb8(y + 8, _mm256_permute2x128_si256(lo, hi, 0x31), f, r + 8, g + 8, b + 8, a + 8);
}

// Sixteen pixels a step while the pair after the block exists; a last part shorter than a step
// is one more step ending at the last pixel (the pixels it covers again come out the same), and
// what is left (rows shorter than a step, the right edge that repeats its last pair) goes to the
// portable loop, as does any other chroma weight.
__attribute__((target("avx2,fma"))) void nv12RowAvx2(const NV12Row& row, int x0, int n, const float k[6], float* r, float* g, float* b,
                                                    float* a) {
    if (row.otherWeight != 0.25f) {
        nv12RowPortable(row, x0, n, k, r, g, b, a);
        return;
    }
    const NV12Factors f = nv12Factors(k);
    auto fits = [&](int col) { return ((x0 + col) >> 1) + 9 <= row.chromaPairs; };
    int done = 0;
    for (; done + 16 <= n && fits(done); done += 16)
        nv12Block16(row, x0 + done, row.luma + done, f, r + done, g + done, b + done, a + done);
    if (done == n)
        return;
    if (int last = n - 16; last >= 0 && fits(last)) {
        nv12Block16(row, x0 + last, row.luma + last, f, r + last, g + last, b + last, a + last);
        return;
    }
    NV12Row rest = row;
    rest.luma += done;
    nv12RowPortable(rest, x0 + done, n - done, k, r + done, g + done, b + done, a + done);
}
#endif

}  // namespace

void nv12Row(const NV12Row& row, int x0, int n, const float k[6], float* r, float* g, float* b, float* a) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2) {
        nv12RowAvx2(row, x0, n, k, r, g, b, a);
        return;
    }
#endif
    nv12RowPortable(row, x0, n, k, r, g, b, a);
}

MNT_KERNEL void lumaRow(const float* __restrict r, const float* __restrict g, const float* __restrict b, int n, const float k[4],
                        uint8_t* __restrict out) {
    const float offset = k[0] + 0.5f, kr = k[1], kg = k[2], kb = k[3];
    #pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
        float v = offset + kr * clamp01(r[i]) + kg * clamp01(g[i]) + kb * clamp01(b[i]);
        out[i] = static_cast<uint8_t>(static_cast<int>(v));
    }
}

namespace {

MNT_KERNEL void chromaRowPortable(const float* const rowA[3], const float* const rowB[3], int n, const float k[6], uint8_t* __restrict out) {
    constexpr int kChunk = 256;
    float S[3][kChunk];
    const float cbR = k[0], cbG = k[1], cbB = k[2], crR = k[3], crG = k[4], crB = k[5];
    for (int start = 0; start < n; start += kChunk) {
        int m = std::min(kChunk, n - start);
        for (int c = 0; c < 3; ++c) {
            const float* a = rowA[c] + start;
            if (rowB) {
                const float* b = rowB[c] + start;
                #pragma GCC ivdep
                for (int i = 0; i < m; ++i)
                    S[c][i] = clamp01(a[i]) + clamp01(b[i]);
            } else {
                #pragma GCC ivdep
                for (int i = 0; i < m; ++i)
                    S[c][i] = 2 * clamp01(a[i]);
            }
        }
        for (int i = 0; i < m; i += 2) {
            float w = i + 1 < m ? 0.25f : 0.5f;
            float rr = (S[0][i] + (i + 1 < m ? S[0][i + 1] : 0)) * w;
            float gg = (S[1][i] + (i + 1 < m ? S[1][i + 1] : 0)) * w;
            float bb = (S[2][i] + (i + 1 < m ? S[2][i + 1] : 0)) * w;
            uint8_t* q = out + start + i;
            q[0] = static_cast<uint8_t>(static_cast<int>(128.5f + cbR * rr + cbG * gg + cbB * bb));
            q[1] = static_cast<uint8_t>(static_cast<int>(128.5f + crR * rr + crG * gg + crB * bb));
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The doubled mean of each column of the two rows (the first twice when there is no second).
MNT_AVX2 __m256 columnSums8(const float* a, const float* b) {
    __m256 x = clamp01x8(_mm256_loadu_ps(a));
    return b ? _mm256_add_ps(x, clamp01x8(_mm256_loadu_ps(b))) : _mm256_add_ps(x, x);
}

// Eight 2x2 blocks a step (sixteen columns); the rest by the portable loop. Same formula.
__attribute__((target("avx2,fma"))) void chromaRowAvx2(const float* const rowA[3], const float* const rowB[3], int n, const float k[6],
                                                      uint8_t* out) {
    const __m256 quarter = _mm256_set1_ps(0.25f), offset = _mm256_set1_ps(128.5f);
    // Per 128-bit lane: Cb Cr of the lane's four blocks in turn.
    const __m256i interleave = _mm256_setr_epi8(0, 8, 2, 10, 4, 12, 6, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 10, 4, 12, 6, 14, 0, 0, 0, 0, 0, 0, 0, 0);
    // The factors and rows in registers: the byte stores may alias anything, so values read
    // through pointers would be read again after each store.
    const __m256 f[6] = { _mm256_set1_ps(k[0]), _mm256_set1_ps(k[1]), _mm256_set1_ps(k[2]),
                          _mm256_set1_ps(k[3]), _mm256_set1_ps(k[4]), _mm256_set1_ps(k[5]) };
    const float* const a[3] = { rowA[0], rowA[1], rowA[2] };
    const float* const b[3] = { rowB ? rowB[0] : nullptr, rowB ? rowB[1] : nullptr, rowB ? rowB[2] : nullptr };
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256 mean[3];
        for (int c = 0; c < 3; ++c) {
            __m256 lo = columnSums8(a[c] + i, b[c] ? b[c] + i : nullptr);
            __m256 hi = columnSums8(a[c] + i + 8, b[c] ? b[c] + i + 8 : nullptr);
            // hadd gives the blocks lane by lane (0 1 4 5 | 2 3 6 7): put them in order.
            __m256 pairs = _mm256_hadd_ps(lo, hi);
            mean[c] = _mm256_mul_ps(_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(pairs), 0xD8)), quarter);
        }
        __m256 cb = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(offset, _mm256_mul_ps(f[0], mean[0])), _mm256_mul_ps(f[1], mean[1])),
                                  _mm256_mul_ps(f[2], mean[2]));
        __m256 cr = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(offset, _mm256_mul_ps(f[3], mean[0])), _mm256_mul_ps(f[4], mean[1])),
                                  _mm256_mul_ps(f[5], mean[2]));
        // Truncated as the portable loop does; words per lane: Cb0..3 Cr0..3 | Cb4..7 Cr4..7.
        __m256i words = _mm256_packs_epi32(_mm256_cvttps_epi32(cb), _mm256_cvttps_epi32(cr));
        __m256i bytes = _mm256_shuffle_epi8(words, interleave);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i + 8), _mm256_extracti128_si256(bytes, 1));
    }
    if (i < n) {
        const float* a[3] = { rowA[0] + i, rowA[1] + i, rowA[2] + i };
        const float* b[3] = { rowB ? rowB[0] + i : nullptr, rowB ? rowB[1] + i : nullptr, rowB ? rowB[2] + i : nullptr };
        chromaRowPortable(a, rowB ? b : nullptr, n - i, k, out + i);
    }
}
#endif

}  // namespace

void chromaRow(const float* const rowA[3], const float* const rowB[3], int n, const float k[6], uint8_t* out) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2) {
        chromaRowAvx2(rowA, rowB, n, k, out);
        return;
    }
#endif
    chromaRowPortable(rowA, rowB, n, k, out);
}

MNT_KERNEL void rgbaRow(const float* r, const float* g, const float* b, const float* a, int n, bool bgra, uint8_t* out) {
    #pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
        // Premultiplied output: colour never exceeds alpha.
        float al = clamp01(a[i]);
        float rr = std::min(clamp01(r[i]), al), gg = std::min(clamp01(g[i]), al), bb = std::min(clamp01(b[i]), al);
        uint8_t* q = out + 4 * i;
        q[0] = static_cast<uint8_t>(static_cast<int>((bgra ? bb : rr) * 255.0f + 0.5f));
        q[1] = static_cast<uint8_t>(static_cast<int>(gg * 255.0f + 0.5f));
        q[2] = static_cast<uint8_t>(static_cast<int>((bgra ? rr : bb) * 255.0f + 0.5f));
        q[3] = static_cast<uint8_t>(static_cast<int>(al * 255.0f + 0.5f));
    }
}

MNT_KERNEL void sampleLine(const float* const planes[4], int w, int h, float u0, float v0, float du, float dv, int n,
                           float* const out[4]) {
    const float* P0 = planes[0];
    const float* P1 = planes[1];
    const float* P2 = planes[2];
    const float* P3 = planes[3];
    float* __restrict O0 = out[0];
    float* __restrict O1 = out[1];
    float* __restrict O2 = out[2];
    float* __restrict O3 = out[3];
    #pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
        float fx = u0 + du * i, fy = v0 + dv * i;
        int ix = floorInt(fx), iy = floorInt(fy);
        float wx = fx - ix, wy = fy - iy;
        if (ix >= 0 && iy >= 0 && ix + 1 < w && iy + 1 < h) {
            size_t i00 = static_cast<size_t>(iy) * w + ix, i01 = i00 + w;
            float w00 = (1 - wx) * (1 - wy), w10 = wx * (1 - wy), w01 = (1 - wx) * wy, w11 = wx * wy;
            O0[i] = P0[i00] * w00 + P0[i00 + 1] * w10 + P0[i01] * w01 + P0[i01 + 1] * w11;
            O1[i] = P1[i00] * w00 + P1[i00 + 1] * w10 + P1[i01] * w01 + P1[i01 + 1] * w11;
            O2[i] = P2[i00] * w00 + P2[i00 + 1] * w10 + P2[i01] * w01 + P2[i01 + 1] * w11;
            O3[i] = P3[i00] * w00 + P3[i00 + 1] * w10 + P3[i01] * w01 + P3[i01 + 1] * w11;
            continue;
        }
        float acc[4] = { 0, 0, 0, 0 };
        if (!(ix + 1 < 0 || iy + 1 < 0 || ix >= w || iy >= h)) {
            const int xs[2] = { ix, ix + 1 }, ys[2] = { iy, iy + 1 };
            const float wxs[2] = { 1 - wx, wx }, wys[2] = { 1 - wy, wy };
            for (int bb = 0; bb < 2; ++bb) {
                if (ys[bb] < 0 || ys[bb] >= h)
                    continue;
                for (int aa = 0; aa < 2; ++aa) {
                    if (xs[aa] < 0 || xs[aa] >= w)
                        continue;
                    size_t k = static_cast<size_t>(ys[bb]) * w + xs[aa];
                    float wt = wxs[aa] * wys[bb];
                    acc[0] += P0[k] * wt;
                    acc[1] += P1[k] * wt;
                    acc[2] += P2[k] * wt;
                    acc[3] += P3[k] * wt;
                }
            }
        }
        O0[i] = acc[0], O1[i] = acc[1], O2[i] = acc[2], O3[i] = acc[3];
    }
}

MNT_KERNEL void copyFloats(float* dst, const float* src, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128 a = _mm_loadu_ps(src + i), b = _mm_loadu_ps(src + i + 4), c = _mm_loadu_ps(src + i + 8), d = _mm_loadu_ps(src + i + 12);
        _mm_storeu_ps(dst + i, a);
        _mm_storeu_ps(dst + i + 4, b);
        _mm_storeu_ps(dst + i + 8, c);
        _mm_storeu_ps(dst + i + 12, d);
    }
    for (; i < n; ++i)
        dst[i] = src[i];
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels a step: the in-lane transpose gives pixels k and k + 4 in one register, and the
// lane swaps put them in order. The rest by the plain loop.
__attribute__((target("avx2,fma"))) size_t interleaveAvx2(const float* R, const float* G, const float* B, const float* A, size_t n,
                                                         float* rgba) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 r = _mm256_loadu_ps(R + i), g = _mm256_loadu_ps(G + i), b = _mm256_loadu_ps(B + i), a = _mm256_loadu_ps(A + i);
        __m256 t0 = _mm256_unpacklo_ps(r, g), t1 = _mm256_unpackhi_ps(r, g);
        __m256 t2 = _mm256_unpacklo_ps(b, a), t3 = _mm256_unpackhi_ps(b, a);
        __m256 q0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)), q1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        __m256 q2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)), q3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        float* o = rgba + 4 * i;
        _mm256_storeu_ps(o, _mm256_permute2f128_ps(q0, q1, 0x20));
        _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(q2, q3, 0x20));
        _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(q0, q1, 0x31));
        _mm256_storeu_ps(o + 24, _mm256_permute2f128_ps(q2, q3, 0x31));
    }
    return i;
}
#endif

MNT_KERNEL void interleave(const float* const planes[4], size_t n, float* rgba) {
    const float* R = planes[0];
    const float* G = planes[1];
    const float* B = planes[2];
    const float* A = planes[3];
    size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2)
        i = interleaveAvx2(R, G, B, A, n, rgba);
#endif
    for (; i + 4 <= n; i += 4) {
        __m128 r = _mm_loadu_ps(R + i), g = _mm_loadu_ps(G + i), b = _mm_loadu_ps(B + i), a = _mm_loadu_ps(A + i);
        _MM_TRANSPOSE4_PS(r, g, b, a);
        _mm_storeu_ps(rgba + 4 * i, r);
        _mm_storeu_ps(rgba + 4 * i + 4, g);
        _mm_storeu_ps(rgba + 4 * i + 8, b);
        _mm_storeu_ps(rgba + 4 * i + 12, a);
    }
    for (; i < n; ++i) {
        rgba[4 * i] = R[i], rgba[4 * i + 1] = G[i], rgba[4 * i + 2] = B[i], rgba[4 * i + 3] = A[i];
    }
}

namespace {
// The rows mixed first, then the columns: every path below mixes in this order, so a pixel
// comes out the same whichever path samples it.
inline __m128 mixTaps(__m128 p00, __m128 p10, __m128 p01, __m128 p11, float wx, float wy) {
    __m128 vx = _mm_set1_ps(wx), vy = _mm_set1_ps(wy);
    __m128 left = _mm_add_ps(p00, _mm_mul_ps(_mm_sub_ps(p01, p00), vy));
    __m128 right = _mm_add_ps(p10, _mm_mul_ps(_mm_sub_ps(p11, p10), vy));
    return _mm_add_ps(left, _mm_mul_ps(_mm_sub_ps(right, left), vx));
}

inline __m128 tap(const float* rgba, int w, int h, int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return _mm_setzero_ps();
    return _mm_loadu_ps(rgba + 4 * (static_cast<size_t>(y) * w + x));
}

inline __m128 bilinearPixel(const float* rgba, int w, int h, float fx, float fy) {
    int ix = floorInt(fx), iy = floorInt(fy);
    float wx = fx - ix, wy = fy - iy;
    __m128 p00, p10, p01, p11;
    if (ix >= 0 && iy >= 0 && ix + 1 < w && iy + 1 < h) {
        const float* q = rgba + 4 * (static_cast<size_t>(iy) * w + ix);
        const float* q1 = q + 4 * static_cast<size_t>(w);
        p00 = _mm_loadu_ps(q), p10 = _mm_loadu_ps(q + 4), p01 = _mm_loadu_ps(q1), p11 = _mm_loadu_ps(q1 + 4);
    } else {
        if (ix + 1 < 0 || iy + 1 < 0 || ix >= w || iy >= h)
            return _mm_setzero_ps();
        p00 = tap(rgba, w, h, ix, iy), p10 = tap(rgba, w, h, ix + 1, iy);
        p01 = tap(rgba, w, h, ix, iy + 1), p11 = tap(rgba, w, h, ix + 1, iy + 1);
    }
    return mixTaps(p00, p10, p01, p11, wx, wy);
}
}  // namespace

namespace {
// The 2x2 taps at rgba + 4·index, all inside, mixed by (wx, wy): as bilinearPixel.
inline __m128 bilinearInside(const float* rgba, size_t index, size_t rowFloats, float wx, float wy) {
    const float* q = rgba + 4 * index;
    const float* q1 = q + rowFloats;
    return mixTaps(_mm_loadu_ps(q), _mm_loadu_ps(q + 4), _mm_loadu_ps(q1), _mm_loadu_ps(q1 + 4), wx, wy);
}

// Bilinear samples whose taps all lie inside, four planar outputs.
void bilinearRun(const float* rgba, size_t rowFloats, const int* index, const float* WX, const float* WY, int m, float* const o[4]) {
    int i = 0;
    for (; i + 4 <= m; i += 4) {
        __m128 a = bilinearInside(rgba, static_cast<size_t>(index[i]), rowFloats, WX[i], WY[i]);
        __m128 b = bilinearInside(rgba, static_cast<size_t>(index[i + 1]), rowFloats, WX[i + 1], WY[i + 1]);
        __m128 c = bilinearInside(rgba, static_cast<size_t>(index[i + 2]), rowFloats, WX[i + 2], WY[i + 2]);
        __m128 d = bilinearInside(rgba, static_cast<size_t>(index[i + 3]), rowFloats, WX[i + 3], WY[i + 3]);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_storeu_ps(o[0] + i, a);
        _mm_storeu_ps(o[1] + i, b);
        _mm_storeu_ps(o[2] + i, c);
        _mm_storeu_ps(o[3] + i, d);
    }
    for (; i < m; ++i) {
        alignas(16) float v[4];
        _mm_store_ps(v, bilinearInside(rgba, static_cast<size_t>(index[i]), rowFloats, WX[i], WY[i]));
        o[0][i] = v[0], o[1][i] = v[1], o[2][i] = v[2], o[3][i] = v[3];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define MNT_HAS_AVX2_RUN 1
// A pixel's left and right taps (low and high half), its two rows mixed.
MNT_AVX2 __m256 rowsMixed(const float* rgba, size_t rowFloats, int index, float wy) {
    const float* q = rgba + 4 * static_cast<size_t>(index);
    __m256 top = _mm256_loadu_ps(q), bottom = _mm256_loadu_ps(q + rowFloats);
    return _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), _mm256_set1_ps(wy)));
}

// The same with two pixels a register (pixels k and k + 4 of each eight, so that the in-lane
// transpose gives the planes in order). A pixel's two taps of a row are neighbours, eight
// floats in one load: its two rows are mixed in one register, then the two pixels' left and
// right taps are paired up and mixed.
__attribute__((target("avx2,fma"))) void bilinearRunAVX2(const float* rgba, size_t rowFloats, const int* index, const float* WX,
                                                          const float* WY, int m, float* const o[4]) {
    const __m256i pick[4] = { _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4), _mm256_setr_epi32(1, 1, 1, 1, 5, 5, 5, 5),
                              _mm256_setr_epi32(2, 2, 2, 2, 6, 6, 6, 6), _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7) };
    int i = 0;
    for (; i + 8 <= m; i += 8) {
        __m256 wx = _mm256_loadu_ps(WX + i);
        __m256 px[4];
        for (int k = 0; k < 4; ++k) {
            __m256 a = rowsMixed(rgba, rowFloats, index[i + k], WY[i + k]), b = rowsMixed(rgba, rowFloats, index[i + k + 4], WY[i + k + 4]);
            __m256 left = _mm256_permute2f128_ps(a, b, 0x20), right = _mm256_permute2f128_ps(a, b, 0x31);
            px[k] = _mm256_add_ps(left, _mm256_mul_ps(_mm256_sub_ps(right, left), _mm256_permutevar8x32_ps(wx, pick[k])));
        }
        __m256 t0 = _mm256_unpacklo_ps(px[0], px[1]), t1 = _mm256_unpackhi_ps(px[0], px[1]);
        __m256 t2 = _mm256_unpacklo_ps(px[2], px[3]), t3 = _mm256_unpackhi_ps(px[2], px[3]);
        _mm256_storeu_ps(o[0] + i, _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm256_storeu_ps(o[1] + i, _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)));
        _mm256_storeu_ps(o[2] + i, _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm256_storeu_ps(o[3] + i, _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)));
    }
    if (i < m) {
        float* const rest[4] = { o[0] + i, o[1] + i, o[2] + i, o[3] + i };
        bilinearRun(rgba, rowFloats, index + i, WX + i, WY + i, m - i, rest);
    }
}
#endif
}  // namespace

MNT_KERNEL void sampleLineInterleaved(const float* rgba, int w, int h, float u0, float v0, float du, float dv, int n,
                                      float* const out[4]) {
    // Positions, weights and tap indices a chunk at a time in plain loops (they vectorise). The
    // positions are linear in i, so a chunk's taps all lie inside when those of its two ends do
    // (with a margin against rounding); then floor is truncation and no tap needs a bounds check.
    constexpr int kChunk = 64;
    constexpr float kMargin = 1.0f / 256;
    int index[kChunk];
    float WX[kChunk], WY[kChunk];
    const size_t rowFloats = 4 * static_cast<size_t>(w);
    const float maxX = static_cast<float>(w - 1) - kMargin, maxY = static_cast<float>(h - 1) - kMargin;
    for (int start = 0; start < n; start += kChunk) {
        int m = std::min(kChunk, n - start);
        float xa = u0 + du * start, xb = u0 + du * (start + m - 1), ya = v0 + dv * start, yb = v0 + dv * (start + m - 1);
        bool outside = !(std::min(xa, xb) >= kMargin && std::max(xa, xb) < maxX && std::min(ya, yb) >= kMargin && std::max(ya, yb) < maxY);
        if (!outside) {
            #pragma GCC ivdep
            for (int i = 0; i < m; ++i) {
                float fx = u0 + du * (start + i), fy = v0 + dv * (start + i);
                int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                WX[i] = fx - static_cast<float>(ix);
                WY[i] = fy - static_cast<float>(iy);
                index[i] = iy * w + ix;
            }
        }
        float* o0 = out[0] + start;
        float* o1 = out[1] + start;
        float* o2 = out[2] + start;
        float* o3 = out[3] + start;
        if (outside) {
            for (int i = 0; i < m; ++i) {
                alignas(16) float v[4];
                _mm_store_ps(v, bilinearPixel(rgba, w, h, u0 + du * (start + i), v0 + dv * (start + i)));
                o0[i] = v[0], o1[i] = v[1], o2[i] = v[2], o3[i] = v[3];
            }
            continue;
        }
        float* const o[4] = { o0, o1, o2, o3 };
#ifdef MNT_HAS_AVX2_RUN
        static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        if (avx2) {
            bilinearRunAVX2(rgba, rowFloats, index, WX, WY, m, o);
            continue;
        }
#endif
        bilinearRun(rgba, rowFloats, index, WX, WY, m, o);
    }
}

}  // namespace imaging::detail::kernels
