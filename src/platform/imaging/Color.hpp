#pragma once
// A colour as the filters take it: red, green, blue and alpha from 0 to 1, not premultiplied,
// in the device's own RGB (the pipeline does no colour management).
namespace imaging {

struct Color {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 1 };

    static Color clear() { return { 0, 0, 0, 0 }; }
    static Color black() { return { 0, 0, 0, 1 }; }
    static Color white() { return { 1, 1, 1, 1 }; }
    bool operator==(const Color&) const = default;
};

}  // namespace imaging
