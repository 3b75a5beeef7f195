/*
 * Draws the app's background, logo, ratio outlines and onboarding slides in code, and leaves other
 * names to ui::imageNamed. A lookup by name tries the background and the logo, then parses the
 * name as a slide, and falls through when nothing matches; the ratio outlines are asked for by tag
 * instead. The finished pictures go through one map guarded by a mutex, so a repeated request gets
 * the stored image. The drawing helpers paint over what is already there, so the order of their
 * calls decides what lies on top.
 */
#include "app/MNTShellPictures.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include <cairo.h>

#include "draw/Context.hpp"
#include "draw/Path.hpp"
#include "draw/Text.hpp"
#include "editor/MNTAppStyle.hpp"
#include "ui/Window.hpp"

namespace mntpictures {

namespace {

struct SlideText {
    const char* title;
    const char* line;
};

// The step texts of the five onboarding screens and a line under each.
const SlideText kSlides[] = {
    { "Create Promo Videos", "Clips, music and text on one timeline" },
    { "Your Ratings Help Us", "A few words in a review keep Montaro growing" },
    { "Add Music and Voice-overs", "Songs, sound effects and your own voice" },
    { "Start Now", "Pick a canvas and bring in your videos" },
    { "Reverse or Change Speed", "Play any clip backwards, faster or slower" },
};

// Sizes are given in logical units, and the main screen's scale sets the pixel density. The result
// can be null, so callers test it before drawing.
std::unique_ptr<draw::BitmapContext> canvasOf(const ui::Size& size) {
    return draw::BitmapContext::createForSize(size, ui::Screen::main().scale);
}

void verticalGradient(draw::BitmapContext& ctx, const ui::Size& size, ui::Color top, ui::Color bottom) {
    ctx.paint([&](cairo_t* cr) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, size.height);
        cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
        cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        // The cairo context takes its own reference in cairo_set_source, so this releases only the
        // one held here.
        cairo_pattern_destroy(g);
    });
}

// Soft round lights, placed by a fixed pattern so that every run draws the same picture.
void lights(draw::BitmapContext& ctx, const ui::Size& size, ui::Color tint, int count) {
    for (int i = 0; i < count; ++i) {
        // Each light moves on by a golden ratio fraction and wraps at 1, which spreads the centres
        // without a visible grid. The first three fall at about (0.17, 0.11), (0.55, 0.73) and
        // (0.93, 0.35) of the canvas.
        double fx = std::fmod(0.17 + i * 0.381966, 1.0), fy = std::fmod(0.11 + i * 0.618034, 1.0);
        // The radius varies between 0.12 and 0.22 of the width.
        double r = size.width * (0.12 + 0.1 * std::fmod(i * 0.7071, 1.0));
        ctx.paint([&](cairo_t* cr) {
            double x = fx * size.width, y = fy * size.height;
            cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
            cairo_pattern_add_color_stop_rgba(g, 0, tint.r, tint.g, tint.b, 0.22);
            // The outer stop keeps the tint and only drops its alpha to 0, so the light fades out
            // with no visible rim.
            cairo_pattern_add_color_stop_rgba(g, 1, tint.r, tint.g, tint.b, 0);
            cairo_arc(cr, x, y, r, 0, 2 * M_PI);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        });
    }
}

// Wraps the text at the given width and centres that column on the canvas; top is the upper edge
// of the text, so longer texts grow downwards.
void centredText(draw::BitmapContext& ctx, const std::string& text, const ui::Font& font, ui::Color color, double width, double top) {
    draw::TextAttributes attributes;
    attributes.font = font;
    attributes.color = color;
    attributes.alignment = draw::TextAlignment::Center;
    auto layout = draw::TextLayout::wrapped(draw::AttributedString(text, attributes), width);
    layout.draw(ctx, { (ctx.size().width - width) / 2, top });
}

// A film frame with a play mark: the logo's figure, also drawn large on the slides.
void filmFigure(draw::BitmapContext& ctx, const ui::Rect& r, ui::Color accent) {
    double radius = r.size.width * 0.18;
    ctx.setFillColor(accent);
    ctx.fillPath(draw::Path::roundedRect(r, radius));
    ctx.setFillColor(ui::gray(1, 0.95));
    draw::Path play;
    // The mark is moved right by 4% of the width because a triangle's weight lies near its flat
    // side. In the logo's 46 wide frame it runs from about 18.7 to 37, which puts its centroid at
    // 24.8, close to the middle at 25.
    double cx = r.midX() + r.size.width * 0.04, cy = r.midY(), s = r.size.width * 0.22;
    play.moveTo(cx - s * 0.8, cy - s);
    play.lineTo(cx + s, cy);
    play.lineTo(cx - s * 0.8, cy + s);
    play.close();
    ctx.fillPath(play);
    // Sprocket holes along both edges.
    ctx.setFillColor(ui::gray(0, 0.35));
    // The hole tops lie at 0.17, 0.39, 0.61 and 0.83 of the height. The right column starts 1.7
    // holes from the edge, one for the hole itself and 0.7 for the same margin as on the left.
    for (int i = 0; i < 4; ++i) {
        double hole = r.size.width * 0.07;
        double y = r.origin.y + r.size.height * (0.17 + i * 0.22);
        ctx.fillPath(draw::Path::roundedRect(ui::Rect::make(r.origin.x + hole * 0.7, y, hole, hole), hole * 0.3));
        ctx.fillPath(draw::Path::roundedRect(ui::Rect::make(r.origin.x + r.size.width - hole * 1.7, y, hole, hole), hole * 0.3));
    }
}

// The slide's own illustration above its texts.
void slideFigure(draw::BitmapContext& ctx, int number, const ui::Rect& r) {
    ui::Color accent = mntstyle::appColor(2);
    ui::Color light = ui::gray(1, 0.9);
    // Gives the strokes a width that follows the figure but never goes under 2. The sound wave and
    // the canvas shapes use it; the arrow sets its own.
    ctx.setLineWidth(std::max(2.0, r.size.width / 60));
    switch (number) {
    case 1: {  // three clips on a timeline
        filmFigure(ctx, ui::Rect::make(r.midX() - r.size.width * 0.2, r.origin.y, r.size.width * 0.4, r.size.width * 0.4), accent);
        for (int i = 0; i < 3; ++i) {
            ctx.setFillColor(ui::withAlpha(light, 0.35 + 0.2 * i));
            // The clips are placed by the width, starting at 0.5 of it, just under the film frame
            // that ends at 0.4. Taking 4 off each side leaves a gap of 8 between neighbours.
            ctx.fillPath(draw::Path::roundedRect(
                ui::Rect::make(r.origin.x + i * r.size.width / 3 + 4, r.origin.y + r.size.width * 0.5, r.size.width / 3 - 8, r.size.width * 0.12), 4));
        }
        break;
    }
    case 2: {  // five stars
        for (int i = 0; i < 5; ++i) {
            double cx = r.origin.x + r.size.width * (0.1 + 0.2 * i), cy = r.midY(), R = r.size.width * 0.085;
            draw::Path star;
            // Ten corners, 36 degrees apart, alternate between the outer radius and 0.45 of it.
            // The first angle is -90 degrees, which points up because y grows downwards.
            for (int k = 0; k < 10; ++k) {
                double a = -M_PI / 2 + k * M_PI / 5, rr = k % 2 ? R * 0.45 : R;
                if (k == 0)
                    star.moveTo(cx + rr * std::cos(a), cy + rr * std::sin(a));
                else
                    star.lineTo(cx + rr * std::cos(a), cy + rr * std::sin(a));
            }
            star.close();
            ctx.setFillColor(i < 4 ? accent : ui::withAlpha(accent, 0.4));
            ctx.fillPath(star);
        }
        break;
    }
    case 3: {  // a sound wave
        ctx.setStrokeColor(accent);
        ctx.setLineCap(draw::LineCap::Round);
        for (int i = 0; i < 15; ++i) {
            double x = r.origin.x + r.size.width * (0.05 + i * 0.064);
            // The absolute sine keeps every bar between 0.15 and 0.85 of the height.
            double h = r.size.height * (0.15 + 0.7 * std::fabs(std::sin(i * 0.9 + 0.4)));
            draw::Path bar;
            bar.moveTo(x, r.midY() - h / 2);
            bar.lineTo(x, r.midY() + h / 2);
            ctx.strokePath(bar);
        }
        break;
    }
    case 4: {  // the three canvas shapes
        // The shapes are measured in fortieths of the width, as 16:9, 1:1 and 9:16. Each start is
        // the previous end plus 2.5 units: the first box runs from 1.5 to 17.5, so the second
        // begins at 20.
        double unit = r.size.width / 40;
        ui::Rect shapes[] = { ui::Rect::make(0, 0, 16, 9), ui::Rect::make(0, 0, 9, 9), ui::Rect::make(0, 0, 9, 16) };
        double x = r.origin.x + unit * 1.5;
        ctx.setStrokeColor(light);
        for (auto s : shapes) {
            ui::Rect box = ui::Rect::make(x, r.midY() - s.size.height * unit / 2, s.size.width * unit, s.size.height * unit);
            ctx.strokePath(draw::Path::roundedRect(box, unit * 0.6));
            x += s.size.width * unit + unit * 2.5;
        }
        break;
    }
    default: {  // a circular arrow turning back
        double cx = r.midX(), cy = r.midY(), R = std::min(r.size.width, r.size.height) * 0.4;
        ctx.setStrokeColor(accent);
        ctx.setLineWidth(R * 0.14);
        draw::Path arc;
        arc.arc(cx, cy, R, -M_PI * 0.2, M_PI * 1.4, false);
        ctx.strokePath(arc);
        ctx.setFillColor(accent);
        draw::Path head;
        // The head sits on the arc's starting point at -36 degrees, to the right of and above the
        // centre, with its tip pointing down.
        double a = -M_PI * 0.2, hx = cx + R * std::cos(a), hy = cy + R * std::sin(a);
        head.moveTo(hx - R * 0.25, hy - R * 0.05);
        head.lineTo(hx + R * 0.25, hy - R * 0.05);
        head.lineTo(hx, hy + R * 0.3);
        head.close();
        ctx.fillPath(head);
        break;
    }
    }
}

// Any class other than the two tested gets 414 by 736; slideNamed lets only "5.5" reach that case.
ui::Size slideSize(const std::string& deviceClass) {
    if (deviceClass == "12.9")
        return { 1024, 1366 };
    if (deviceClass == "6.7")
        return { 428, 926 };
    return { 414, 736 };
}

// The number must be from 1 to 5, since it indexes kSlides directly; slideNamed checks this before
// calling.
ui::Image drawSlide(const std::string& deviceClass, int number) {
    ui::Size size = slideSize(deviceClass);
    auto ctx = canvasOf(size);
    if (!ctx)
        return nullptr;
    verticalGradient(*ctx, size, ui::rgba(0.05, 0.08, 0.18), ui::rgba(0.01, 0.02, 0.05));
    lights(*ctx, size, mntstyle::appColor(2), 5);
    double w = size.width;
    slideFigure(*ctx, number, ui::Rect::make(w * 0.2, size.height * 0.2, w * 0.6, w * 0.45));
    const SlideText& text = kSlides[number - 1];
    // Fonts are designed for a width of 414 and grow with the slide: at 1024 the factor is about
    // 2.47, so the title's 30 becomes about 74.
    double fontScale = w / 414;
    centredText(*ctx, text.title, mntstyle::appFont(30 * fontScale), mntstyle::appColor(1), w * 0.84, size.height * 0.56);
    centredText(*ctx, text.line, mntstyle::appFont(17 * fontScale), ui::withAlpha(mntstyle::appColor(1), 0.75), w * 0.76,
                size.height * 0.56 + 80 * fontScale);
    return ctx->makeImage();
}

// The mutex and the map are function statics, so they are created on first use and don't depend on
// the order in which globals are initialized.
std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, ui::Image>& cache() {
    static std::map<std::string, ui::Image> c;
    return c;
}

// The lock is released while make draws, so a slow picture doesn't hold up other lookups. Two
// threads that miss the same key may both draw it, and the later result stays in the map. A null
// image is stored like any other.
template <class F>
ui::Image cached(const std::string& key, F&& make) {
    {
        std::lock_guard lock(cacheMutex());
        if (auto it = cache().find(key); it != cache().end())
            return it->second;
    }
    auto image = make();
    std::lock_guard lock(cacheMutex());
    cache()[key] = image;
    return image;
}

}  // namespace

ui::Image projectsBackground(bool pad) {
    ui::Size size = ui::Screen::main().size;
    char key[96];
    // The screen size is part of the key, so a different size gets a picture of its own. A 414 by
    // 736 phone screen gives "background-0-414x736".
    std::snprintf(key, sizeof key, "background-%d-%.0fx%.0f", pad ? 1 : 0, size.width, size.height);
    return cached(key, [&]() -> ui::Image {
        auto ctx = canvasOf(size);
        if (!ctx)
            return nullptr;
        verticalGradient(*ctx, size, ui::rgba(0.07, 0.11, 0.24), ui::rgba(0.02, 0.03, 0.07));
        lights(*ctx, size, mntstyle::appColor(2), pad ? 9 : 6);
        return ctx->makeImage();
    });
}

ui::Image logo() {
    return cached("logo", []() -> ui::Image {
        auto ctx = canvasOf({ 50, 50 });
        if (!ctx)
            return nullptr;
        filmFigure(*ctx, ui::Rect::make(2, 2, 46, 46), mntstyle::appColor(2));
        return ctx->makeImage();
    });
}

// Tags 0, 1 and 2 stand for wide, square and tall, each 18 high; any other tag gives null before
// the table is read.
ui::Image ratioOutline(int tag) {
    static const ui::Size sizes[] = { { 32, 18 }, { 18, 18 }, { 10, 18 } };
    if (tag < 0 || tag > 2)
        return nullptr;
    return cached("ratio-" + std::to_string(tag), [tag]() -> ui::Image {
        ui::Size s = sizes[tag];
        auto ctx = canvasOf(s);
        if (!ctx)
            return nullptr;
        ctx->setStrokeColor(ui::Color::white());
        ctx->setLineWidth(1);
        // A line of width 1 is centred on its path, so the inset of 0.5 keeps it wholly on the
        // canvas. In the 32 wide picture the path runs from 0.5 to 31.5 and the ink from 0 to 32.
        ctx->strokeRect(ui::Rect::make(0.5, 0.5, s.width - 1, s.height - 1));
        return ctx->makeImage();
    });
}

// "Slide_5.5_3" splits at its last underscore into class "5.5" and number 3. The match is strict:
// an unknown class, or a number such as "03" or "6", gives null.
ui::Image slideNamed(const std::string& name) {
    // "Slide_<class>_<n>"
    const std::string prefix = "Slide_";
    if (name.rfind(prefix, 0) != 0)
        return nullptr;
    auto rest = name.substr(prefix.size());
    auto underscore = rest.rfind('_');
    if (underscore == std::string::npos)
        return nullptr;
    std::string deviceClass = rest.substr(0, underscore), digits = rest.substr(underscore + 1);
    if ((deviceClass != "5.5" && deviceClass != "6.7" && deviceClass != "12.9") || digits.size() != 1 || digits[0] < '1' || digits[0] > '5')
        return nullptr;
    int number = digits[0] - '0';
    return cached(name, [&] { return drawSlide(deviceClass, number); });
}

ui::Image imageNamed(const std::string& name) {
    if (name == "ProjectsScreenBackgroundIPhone" || name == "ProjectsScreenBackgroundIPad")
        return projectsBackground(name == "ProjectsScreenBackgroundIPad");
    if (name == "MontaroLogo")
        return logo();
    // A null here means that the name is not a slide or that the slide could not be drawn; both go
    // on to the general lookup.
    if (auto slide = slideNamed(name))
        return slide;
    return ui::imageNamed(name);
}

}  // namespace mntpictures
