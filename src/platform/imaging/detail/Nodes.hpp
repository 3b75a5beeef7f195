#pragma once
// Node classes shared between the pipeline's source files.
#include <array>

#include "imaging/detail/Render.hpp"

namespace imaging::detail {

// A 4x4 matrix on premultiplied (r, g, b, a): out[i] = sum_k m[i][k] * in[k]. Every colour step
// whose straight-colour formula keeps alpha (times a constant) and adds offsets scaled by alpha
// is such a matrix, so runs of them merge into one.
struct ColorMatrix4 {
    std::array<std::array<float, 4>, 4> m { { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } } };
    ColorMatrix4 then(const ColorMatrix4& next) const;  // next applied after this
    bool isIdentity() const;
};

ImagePtr makeLinearColor(const ImagePtr& image, const ColorMatrix4& matrix);
// Whether the image is a whole-pixel shift of its input (by dx, dy), which never resamples.
bool isWholePixelShift(const Image& image, int& dx, int& dy);
// The matrix of a linear colour step, or null for any other image.
const ColorMatrix4* linearColorMatrix(const Image& image);
// When image is its input with every component times one factor (an opacity), that input and
// the factor; else nullptr.
const ImagePtr* uniformScaleOf(const ImagePtr& image, float& factor);

// Luma weights (Rec. 709) for saturation and grey conversions.
inline constexpr float kLumaR = 0.2126f, kLumaG = 0.7152f, kLumaB = 0.0722f;

class UnaryImage : public Image {
public:
    UnaryImage(const ImagePtr& input, const foundation::Rect& extent) : Image(extent), m_input(input) {}
    int inputCount() const override { return 1; }
    const ImagePtr& input(int) const override { return m_input; }

protected:
    ImagePtr m_input;
};

// A step that maps each pixel on its own (colour, position): renders its input into the tile and
// changes it in place.
class PointImage : public UnaryImage {
public:
    explicit PointImage(const ImagePtr& input) : UnaryImage(input, input->extent()) {}
    void render(Tile& tile, RenderState& state) const override {
        state.renderInput(m_input, tile);
        apply(tile);
    }
    virtual void apply(Tile& tile) const = 0;
};

}  // namespace imaging::detail
