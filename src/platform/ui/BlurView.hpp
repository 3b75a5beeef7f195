#pragma once
// A view that shows a real blur of what is drawn behind it (the pixels already in the target
// when it draws), tinted by its style, like the platform's visual-effect view.
#include "ui/Drawing.hpp"
#include "ui/View.hpp"

namespace ui {

// The platform's blur-style numbers.
enum class BlurStyle { ExtraLight = 0, Light = 1, Dark = 2, Regular = 4, Prominent = 5 };

class BlurView : public View {
public:
    explicit BlurView(BlurStyle style = BlurStyle::Dark, const Rect& frame = {});
    BlurStyle style() const { return m_style; }
    void setStyle(BlurStyle style) { m_style = style; setNeedsDisplay(); }
    // Blur radius in points.
    double radius() const { return m_radius; }
    void setRadius(double r) { m_radius = r; setNeedsDisplay(); }
    Color tint() const;
    void draw(Canvas& canvas, const Rect& rect) override;
    // How many times the backdrop was blurred (a blur is kept until what is behind changes).
    int blurCount() const { return m_blurCount; }

private:
    struct CacheKey {
        uint64_t digest { 0 };
        int x { 0 }, y { 0 }, w { 0 }, h { 0 };
        double radius { 0 };
        bool operator==(const CacheKey&) const = default;
    };
    BlurStyle m_style;
    double m_radius { 20 };
    CacheKey m_key;
    Image m_blurred;
    int m_blurCount { 0 };
};

}  // namespace ui
