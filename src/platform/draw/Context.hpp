#pragma once
// Bitmap drawing contexts on cairo: premultiplied 8-bit RGBA pixels, user space in points with a
// scale to pixels, and either origin convention (top left, y down; or bottom left, y up).
#include <functional>
#include <memory>
#include <vector>

#include "draw/Color.hpp"
#include "draw/Image.hpp"
#include "draw/Path.hpp"
#include "foundation/Geometry.hpp"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace draw {

enum class Origin { TopLeft, BottomLeft };

enum class BlendMode {
    Normal,       // source over
    Copy,         // source replaces destination
    Clear,
    SourceAtop,
    SourceIn,
    DestinationOut,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

class BitmapContext {
public:
    // A transparent bitmap of the given pixel size; user space is pixels / scale points. nullptr
    // for a size that is not positive or too large.
    static std::unique_ptr<BitmapContext> create(int pixelWidth, int pixelHeight, Origin origin = Origin::TopLeft,
                                                 double scale = 1);
    // An image context of a size in points at a scale: ceil(size * scale) pixels, top-left origin.
    static std::unique_ptr<BitmapContext> createForSize(const foundation::Size& points, double scale,
                                                        Origin origin = Origin::TopLeft);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    double scale() const { return m_scale; }
    Origin origin() const { return m_origin; }
    foundation::Size size() const { return { m_width / m_scale, m_height / m_scale }; }
    cairo_t* cairo() const { return m_cr; }

    // Graphics state (colours, line, blend mode, alpha, shadow, transform, clip) is saved and
    // restored as a stack.
    void save();
    void restore();
    void translate(double tx, double ty);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const foundation::AffineTransform& t);
    foundation::AffineTransform currentTransform() const;  // user space to pixels

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    void setLineWidth(double w);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setBlendMode(BlendMode mode);
    void setAlpha(double alpha);
    // A shadow under what is drawn next: offset in user space (y follows the origin convention),
    // blur radius in user space; a clear colour or zero blur with zero offset turns it off.
    void setShadow(const foundation::Size& offset, double blur, const Color& color = Color { 0, 0, 0, 1.0 / 3 });
    void clearShadow();

    void fillRect(const foundation::Rect& r);
    void strokeRect(const foundation::Rect& r);
    void clearRect(const foundation::Rect& r);
    void fillPath(const Path& p, bool evenOdd = false);
    void strokePath(const Path& p);
    void clipToRect(const foundation::Rect& r);
    void clipToPath(const Path& p, bool evenOdd = false);
    // Draws the image's displayed picture (orientation applied) into the rectangle, upright in
    // this context's convention.
    void drawImage(const Image& image, const foundation::Rect& r);
    // Draws the stored bitmap as the platform draws a bitmap into a bitmap context: its first row
    // at the rectangle's maximum user-space y (upright in a bottom-left context, upside down in a
    // top-left one); orientation ignored.
    void drawBitmap(const Image& image, const foundation::Rect& r);
    // Runs draw with the shadow and alpha applied to everything it draws as one layer.
    template <class F>
    void drawLayer(F&& draw) {
        beginLayer();
        draw();
        endLayer();
    }

    // Runs a cairo drawing (in user space) with the blend mode, alpha and shadow applied.
    void paint(const std::function<void(cairo_t*)>& draw);

    // The pixels so far, as an image at this context's scale.
    ImagePtr makeImage() const;
    std::optional<Color> pixelAt(int x, int y) const;  // premultiplied, row 0 at the top

    void beginLayer();
    void endLayer();

private:
    BitmapContext() = default;
    struct State {
        Color fill { Color::black() };
        Color stroke { Color::black() };
        double alpha { 1 };
        BlendMode blend { BlendMode::Normal };
        foundation::Size shadowOffset;
        double shadowBlur { 0 };
        Color shadowColor { Color::clear() };
        bool hasShadow() const { return shadowColor.a > 0 && (shadowBlur > 0 || shadowOffset.width != 0 || shadowOffset.height != 0); }
    };
    struct Layer {
        cairo_t* parent;
        cairo_surface_t* surface;
        State state;
    };
    void composite(cairo_surface_t* layer, const State& st);
    cairo_surface_t* m_surface { nullptr };
    cairo_t* m_cr { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    double m_scale { 1 };
    Origin m_origin { Origin::TopLeft };
    std::vector<State> m_states { State {} };
    std::vector<Layer> m_layers;
};

// Blurs premultiplied ARGB32 pixels in place with a gaussian of the given radius (three box
// passes); radius in pixels.
void blurSurface(cairo_surface_t* surface, double radius);

}  // namespace draw
