#pragma once
// Filters by name with keyed inputs, for callers that pick a filter by its name (a project's
// colour filter, a background effect): "CIColorControls" with "inputSaturation", and so on.
// A Filter is a small value; setting inputs never affects an image already taken from it, and
// separate Filter values may be used on separate threads at once.
//
// An unknown filter name gives a filter whose output is its input image (logged once a name).
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "imaging/Filters.hpp"

namespace imaging {

// An input value: a number, a vector (points, rectangles as (x, y, width, height)), a colour,
// a transform or an image.
using FilterValue = std::variant<double, Vector4, foundation::Color, foundation::AffineTransform, ImagePtr>;

inline constexpr const char* kInputImageKey = "inputImage";
inline constexpr const char* kInputBackgroundImageKey = "inputBackgroundImage";
inline constexpr const char* kInputTargetImageKey = "inputTargetImage";
inline constexpr const char* kInputMaskImageKey = "inputMaskImage";
inline constexpr const char* kInputTimeKey = "inputTime";
inline constexpr const char* kInputBrightnessKey = "inputBrightness";
inline constexpr const char* kInputContrastKey = "inputContrast";
inline constexpr const char* kInputSaturationKey = "inputSaturation";
inline constexpr const char* kInputEVKey = "inputEV";
inline constexpr const char* kInputScaleKey = "inputScale";
inline constexpr const char* kInputAspectRatioKey = "inputAspectRatio";
inline constexpr const char* kInputRadiusKey = "inputRadius";
inline constexpr const char* kInputIntensityKey = "inputIntensity";
inline constexpr const char* kInputCenterKey = "inputCenter";
inline constexpr const char* kInputColorKey = "inputColor";
inline constexpr const char* kInputExtentKey = "inputExtent";
inline constexpr const char* kInputAngleKey = "inputAngle";
inline constexpr const char* kInputWidthKey = "inputWidth";
inline constexpr const char* kInputAmountKey = "inputAmount";
inline constexpr const char* kInputTransformKey = "inputTransform";

class Filter {
public:
    // A filter of that name with every input at its default value.
    explicit Filter(std::string name);

    const std::string& name() const { return m_name; }
    // Whether the name is one the pipeline knows.
    bool isKnown() const { return m_known; }
    static bool isKnownName(const std::string& name);
    static std::vector<std::string> knownNames();

    // Sets an input. A number may stand for an integer input; a vector of 4 for a rectangle.
    void setValue(const std::string& key, FilterValue value);
    void setDefaults();
    std::optional<FilterValue> value(const std::string& key) const;
    // Input keys of the filter with their default values (images have none).
    static std::map<std::string, FilterValue> defaults(const std::string& name);

    // The filtered image; nullptr when a required image input is missing.
    ImagePtr outputImage() const;

private:
    std::string m_name;
    bool m_known { false };
    std::map<std::string, FilterValue> m_values;
};

}  // namespace imaging
