/*
 * Parses, lays out and draws HTML pages with litehtml, using Pango for text and cairo for painting
 * into a BitmapContext. Nothing is fetched here: style sheets and images come in with the
 * construction, and absent ones are recorded as absolute addresses, so the owner can obtain them
 * and make the document again. A page passes the size and nesting checks, then the parse, then
 * layout at a width; drawing and link lookup rely on the positions that layout leaves. The
 * container is the shared state between litehtml's callbacks and the document's methods, and it
 * has to outlive the parsed document.
 */
#include "draw/HtmlDocument.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include <cairo.h>
#include <glib.h>
#include <litehtml/litehtml.h>
#include <litehtml/url.h>
#include <pango/pangocairo.h>

#include "draw/Context.hpp"
#include "draw/Font.hpp"
#include "draw/HtmlMasterStyle.hpp"
#include "foundation/Log.hpp"

namespace draw {

namespace {

constexpr const char* kHtmlErrorDomain = "html";

// The code tells the causes apart: 1 to 3 come from checkBounds, 4 and 5 from make.
foundation::Error htmlError(int code, const std::string& message) { return foundation::Error(kHtmlErrorDomain, code, message); }

// Lowers byte by byte, which is enough for tag names; the length never changes, so offsets found
// in the result also hold in the input.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Elements that never hold children, so their start tags open nothing.
bool isVoidElement(const std::string& name) {
    static const std::set<std::string> names { "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                                               "param", "source", "track", "wbr", "keygen", "basefont", "bgsound", "frame" };
    return names.count(name) > 0;
}

// Elements whose start tag closes an open one of the same name.
bool closesItsLikes(const std::string& name) {
    static const std::set<std::string> names { "p", "li", "dt", "dd", "tr", "td", "th", "option", "optgroup",
                                               "thead", "tbody", "tfoot", "rb", "rt", "rp", "colgroup" };
    return names.count(name) > 0;
}

// Elements that end the reach of an implied close: a list item never closes one of an outer list.
bool isScopeBoundary(const std::string& name) {
    static const std::set<std::string> names { "ul", "ol", "dl", "table", "select", "div", "body", "html", "td", "th", "button", "object" };
    return names.count(name) > 0;
}

// Start tags that close an open paragraph.
bool closesParagraph(const std::string& name) {
    static const std::set<std::string> names { "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                                               "dl", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4",
                                               "h5", "h6", "header", "hgroup", "hr", "li", "dd", "dt", "main", "menu", "nav", "ol",
                                               "p", "pre", "section", "summary", "table", "ul" };
    return names.count(name) > 0;
}

// Pops the nearest open element of the name, and all above it, when no boundary stands between.
void closeImplied(std::vector<std::string>& open, const std::string& name) {
    // With ul, li, b open, a new li cuts the stack back to ul. With ul, li, ul open, the inner ul
    // stops the search and the outer li stays. The name is compared before the boundary test
    // because td and th are in both sets: a new td has to close the td before it.
    for (size_t k = open.size(); k-- > 0;) {
        if (open[k] == name) {
            open.resize(k);
            return;
        }
        if (isScopeBoundary(open[k]))
            return;
    }
}

// Raw-text elements: their content is not markup.
bool isRawText(const std::string& name) {
    return name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp" || name == "iframe" ||
           name == "noembed" || name == "noframes" || name == "plaintext";
}

// Serves both as litehtml's default font name and as the last family in each list given to Pango.
constexpr const char* kPageFontFamily = "Inter";

// What a litehtml font handle points to, with its measures in whole pixels. create_font allocates
// it and delete_font frees it together with its description.
struct CairoFont {
    PangoFontDescription* description { nullptr };
    int ascent { 0 };
    int descent { 0 };
    int xHeight { 0 };
    bool underline { false };
    bool strikeThrough { false };
};

// Metric hinting is off here and in draw_text alike. If the two differed, the drawn text would no
// longer have the width that layout reserved for it.
PangoContext* measuringContext() {
    // Pango's default cairo font map is one per thread; so is this context.
    static thread_local PangoContext* context = [] {
        auto* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

// Turns a CSS family list into Pango's comma-separated form without quotes or surrounding blanks:
// "Foo Bar", serif becomes Foo Bar,serif,Inter. An empty list gives just the app's family.
std::string pangoFamilies(const std::string& cssFamilies) {
    std::string out;
    size_t start = 0;
    while (start <= cssFamilies.size()) {
        size_t comma = cssFamilies.find(',', start);
        std::string name = cssFamilies.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '"' || c == '\''; }), name.end());
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
            name.erase(name.begin());
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.pop_back();
        if (!name.empty()) {
            if (!out.empty())
                out += ',';
            out += name;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The app's face last, so a page whose families are all missing still reads in our font.
    if (!out.empty())
        out += ',';
    out += kPageFontFamily;
    return out;
}

// litehtml's channels run from 0 to 255 and cairo's from 0 to 1. The colour is not premultiplied,
// as cairo expects here.
void setColor(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

}  // namespace

namespace {
// RFC 3986 5.2.4: "." and ".." segments of an absolute address's path.
std::string withoutDotSegments(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    size_t pathStart = url.find('/', scheme + 3);
    if (pathStart == std::string::npos)
        return url;
    size_t pathEnd = url.find_first_of("?#", pathStart);
    if (pathEnd != std::string::npos && pathEnd < pathStart)
        return url;
    // Only the path is rewritten; what stands before it and the query or fragment after it are put
    // back unchanged.
    std::string path = url.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
    std::vector<std::string> segments;
    size_t i = 1;
    bool trailing = false;
    // The bound includes path.size() so that a final slash yields one last empty segment: "/a/"
    // splits into "a" and "", and joins to "/a/" again.
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        std::string segment = path.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
        // Remembers whether the last segment was a dot segment, because such a path ends in a
        // slash: "/a/b/.." becomes "/a/", while "/a/b/../c" becomes "/a/c". A ".." at the root has
        // nothing to remove and is dropped.
        trailing = segment == "." || segment == "..";
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (segment != ".") {
            segments.push_back(segment);
        }
        if (slash == std::string::npos)
            break;
        i = slash + 1;
    }
    std::string out;
    for (const auto& segment : segments)
        out += "/" + segment;
    if (trailing || out.empty())
        out += "/";
    return url.substr(0, pathStart) + out + (pathEnd == std::string::npos ? std::string() : url.substr(pathEnd));
}
}  // namespace

// An empty reference means the base itself, and a reference with its own scheme ignores the base.
// An empty result means that a relative reference had no absolute base to stand on; want and
// set_base_url both ignore it.
std::string resolveURL(const std::string& base, const std::string& reference) {
    if (reference.empty())
        return base;
    litehtml::url ref(reference);
    if (ref.has_scheme())
        return withoutDotSegments(ref.string());
    litehtml::url b(base);
    if (!b.has_scheme())
        return {};
    return withoutDotSegments(litehtml::resolve(b, ref).string());
}

// litehtml's view of the outside world: it measures and draws text, paints boxes, answers for
// resources and notes clicked links. The document keeps a plain pointer to it, and HtmlDocument
// reads and sets its fields directly.
class HtmlContainer final : public litehtml::document_container {
public:
    HtmlContainer(std::string base, HtmlResources resources, const HtmlLimits& limits)
        : m_base(std::move(base)), m_resources(std::move(resources)), m_limits(limits) {}
    ~HtmlContainer() = default;

    std::string m_base;
    HtmlResources m_resources;
    HtmlLimits m_limits;
    // Absolute addresses the page asked for and did not get, without duplicates and in the order
    // of first asking.
    std::vector<std::string> m_wantedSheets;
    std::vector<std::string> m_wantedImages;
    // litehtml's nested clip boxes, the innermost last. They are kept as data and applied anew by
    // each drawing callback.
    std::vector<litehtml::position> m_clips;
    // Set by on_anchor_click and collected by linkAt, which clears it before and after.
    std::optional<std::string> m_clicked;
    // The size that media queries and the client rectangle see. layout replaces the width and
    // leaves the height as it is.
    int m_viewportWidth { 390 };
    int m_viewportHeight { 600 };

    // The returned handle belongs to litehtml until it calls delete_font. Size and weight are
    // clamped first, since they come from the page's styles.
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        auto* font = new CairoFont;
        font->description = pango_font_description_new();
        pango_font_description_set_family(font->description, pangoFamilies(faceName ? faceName : "").c_str());
        pango_font_description_set_absolute_size(font->description, std::clamp(size, 1, 1000) * PANGO_SCALE);
        pango_font_description_set_weight(font->description, static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
        pango_font_description_set_style(font->description, italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        font->underline = (decoration & litehtml::font_decoration_underline) != 0;
        font->strikeThrough = (decoration & litehtml::font_decoration_linethrough) != 0;
        PangoFontMetrics* metrics = pango_context_get_metrics(measuringContext(), font->description, nullptr);
        // Rounded up, so the whole-pixel line box does not cut into the glyphs: an ascent of 15.2
        // becomes 16.
        font->ascent = int(std::ceil(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
        font->descent = int(std::ceil(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
        pango_font_metrics_unref(metrics);
        // An estimate, not a measurement: half the ascent, so 8 for an ascent of 16, and at least
        // 1.
        font->xHeight = std::max(1, int(std::lround(font->ascent * 0.5)));
        if (fm) {
            fm->ascent = font->ascent;
            fm->descent = font->descent;
            fm->height = font->ascent + font->descent;
            fm->x_height = font->xHeight;
            // Spaces need drawing when the text is decorated, or an underline would break between
            // words.
            fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
        }
        return reinterpret_cast<litehtml::uint_ptr>(font);
    }

    void delete_font(litehtml::uint_ptr handle) override {
        auto* font = reinterpret_cast<CairoFont*>(handle);
        if (!font)
            return;
        pango_font_description_free(font->description);
        delete font;
    }

    // The caller owns the layout and has to unref it.
    static PangoLayout* layoutFor(PangoContext* context, const char* text, const CairoFont& font) {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, font.description);
        pango_layout_set_text(layout, text, -1);
        return layout;
    }

    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override {
        auto* font = reinterpret_cast<CairoFont*>(handle);
        if (!font || !text)
            return 0;
        PangoLayout* layout = layoutFor(measuringContext(), text, *font);
        int width = 0;
        pango_layout_get_size(layout, &width, nullptr);
        g_object_unref(layout);
        // Rounded up, as litehtml places text at whole pixels: a width of 30.2 reserves 31, so the
        // next piece does not overlap this one.
        return int(std::ceil(width / double(PANGO_SCALE)));
    }

    // cairo_clip intersects with the clip in force, so the result is the area common to the
    // stacked boxes. Callers wrap this in cairo_save and cairo_restore; otherwise the clip would
    // stay for the next callback.
    void applyClip(cairo_t* cr) {
        for (auto& clip : m_clips) {
            cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
            cairo_clip(cr);
        }
    }

    // The hdc is the BitmapContext that HtmlDocument::draw passed through litehtml as an integer.
    // Painting goes straight to its cairo context and not through BitmapContext::paint.
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr handle, litehtml::web_color color,
                   const litehtml::position& pos) override {
        auto* font = reinterpret_cast<CairoFont*>(handle);
        auto* context = reinterpret_cast<BitmapContext*>(hdc);
        if (!font || !context || !text)
            return;
        cairo_t* cr = context->cairo();
        cairo_save(cr);
        applyClip(cr);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
        cairo_font_options_destroy(options);
        // A layout caches what it worked out from its context, so it has to be told that the font
        // options changed.
        pango_layout_context_changed(layout);
        pango_layout_set_font_description(layout, font->description);
        pango_layout_set_text(layout, text, -1);
        double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
        // The baseline comes from the box and the rounded descent, as layout computed it. For a
        // box from 100 to 120 and a descent of 4 it is 116; if Pango's own baseline lies 15.3
        // below the layout's top, the layout starts at 100.7.
        double lineBaseline = pos.bottom() - font->descent;
        setColor(cr, color);
        cairo_move_to(cr, pos.x, lineBaseline - baseline);
        pango_cairo_show_layout(cr, layout);
        int width = 0;
        pango_layout_get_size(layout, &width, nullptr);
        double w = width / double(PANGO_SCALE);
        g_object_unref(layout);
        // Decorations are drawn by hand as 1-pixel bars over the unrounded text width, the
        // underline starting 1 pixel below the baseline and the strike half the x-height above it.
        if (font->underline) {
            cairo_rectangle(cr, pos.x, lineBaseline + 1, w, 1);
            cairo_fill(cr);
        }
        if (font->strikeThrough) {
            cairo_rectangle(cr, pos.x, lineBaseline - font->xHeight / 2.0, w, 1);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }

    // CSS counts 96 pixels and 72 points to the inch, so 12 points become 16 pixels.
    // get_media_features reports the same 96 as the resolution.
    int pt_to_px(int pt) const override { return int(std::lround(pt * 96.0 / 72.0)); }
    int get_default_font_size() const override { return 16; }
    // The app font's own family, so that bold and italic faces exist.
    const litehtml::tchar_t* get_default_font_name() const override { return kPageFontFamily; }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        auto* context = reinterpret_cast<BitmapContext*>(hdc);
        if (!context)
            return;
        cairo_t* cr = context->cairo();
        cairo_save(cr);
        applyClip(cr);
        setColor(cr, marker.color);
        const auto& p = marker.pos;
        switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
            cairo_set_line_width(cr, 1);
            // The radius is reduced by half the line width to keep the stroke inside the box: a
            // 6-pixel marker gets radius 2.5 and an outer edge at 3.
            cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, std::max(0.5, p.width / 2.0 - 0.5), 0, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case litehtml::list_style_type_square:
            cairo_rectangle(cr, p.x, p.y, p.width, p.height);
            cairo_fill(cr);
            break;
        default:
            cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, p.width / 2.0, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        }
        cairo_restore(cr);
    }

    // Once the list has reached its limit, further addresses are dropped silently, so a page
    // cannot make it grow without end.
    void want(std::vector<std::string>& list, const std::string& url) {
        if (url.empty() || list.size() >= m_limits.maxWantedResources)
            return;
        if (std::find(list.begin(), list.end(), url) == list.end())
            list.push_back(url);
    }

    // Resolves in two steps: the given base, often a style sheet's address, against the page's
    // base, and then the source against that. The result is the key for the supplied images and
    // sheets, so they have to be stored under exactly the addresses reported as wanted.
    std::string absolute(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const {
        std::string base = baseurl && *baseurl ? resolveURL(m_base, baseurl) : m_base;
        return resolveURL(base, src ? src : "");
    }

    ImagePtr imageFor(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const {
        auto it = m_resources.images.find(absolute(src, baseurl));
        return it == m_resources.images.end() ? nullptr : it->second;
    }

    // Loads nothing; it only notes an image that was not supplied. The resources are set in the
    // constructor alone, so a fetched image takes effect in a newly made document.
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        if (!src || !*src)
            return;
        std::string url = absolute(src, baseurl);
        if (!m_resources.images.count(url))
            want(m_wantedImages, url);
    }

    // One image pixel counts as one CSS pixel. An image that is not there measures 0 by 0 and
    // takes no room unless the page sets its size.
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override {
        if (auto image = imageFor(src, baseurl)) {
            sz.width = image->pixelWidth();
            sz.height = image->pixelHeight();
        } else {
            sz.width = sz.height = 0;
        }
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        auto* context = reinterpret_cast<BitmapContext*>(hdc);
        if (!context)
            return;
        cairo_t* cr = context->cairo();
        cairo_save(cr);
        applyClip(cr);
        // The root's background is the canvas's: it covers the whole drawn area.
        if (!bg.is_root) {
            cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
            cairo_clip(cr);
        }
        if (bg.color.alpha > 0) {
            setColor(cr, bg.color);
            // Fills whatever the clip leaves open, which is the box for ordinary elements and the
            // whole clipped area for the root.
            cairo_paint(cr);
        }
        auto image = bg.image.empty() ? nullptr : imageFor(bg.image.c_str(), bg.baseurl.c_str());
        if (image && bg.image_size.width > 0 && bg.image_size.height > 0) {
            double w = bg.image_size.width, h = bg.image_size.height;
            // Scales the bitmap so one tile covers w by h, whatever its pixel size. The save and
            // restore keep the scale from adding up from tile to tile.
            auto drawAt = [&](double x, double y) {
                cairo_save(cr);
                cairo_translate(cr, x, y);
                cairo_scale(cr, w / image->pixelWidth(), h / image->pixelHeight());
                cairo_set_source_surface(cr, image->surface(), 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                cairo_rectangle(cr, 0, 0, image->pixelWidth(), image->pixelHeight());
                cairo_fill(cr);
                cairo_restore(cr);
            };
            bool repeatX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
            bool repeatY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
            const auto& box = bg.clip_box;
            double x0 = bg.position_x, y0 = bg.position_y;
            // Moves the first tile back by whole tiles until it starts at or before the box's
            // edge. With position 55, box edge 10 and width 20, ceil(45 / 20) = 3 tiles bring it
            // to -5, so the tile covers the edge and the pattern keeps its phase.
            if (repeatX)
                x0 -= std::ceil((x0 - box.x) / w) * w;
            if (repeatY)
                y0 -= std::ceil((y0 - box.y) / h) * h;
            // Tiles stop at a bound: a 1-pixel tile over a large box would be millions of draws.
            int drawn = 0;
            // The equality tests let the first row and column run in any case, so an axis that
            // does not repeat gets exactly one tile.
            for (double y = y0; drawn < 4096 && (y == y0 || (repeatY && y < box.bottom())); y += h)
                for (double x = x0; drawn < 4096 && (x == x0 || (repeatX && x < box.right())); x += w, ++drawn)
                    drawAt(x, y);
        }
        cairo_restore(cr);
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& box, bool) override {
        auto* context = reinterpret_cast<BitmapContext*>(hdc);
        if (!context)
            return;
        cairo_t* cr = context->cairo();
        cairo_save(cr);
        applyClip(cr);
        // Each visible side is a plain filled rectangle inside the border box: dashes, other line
        // styles and corner radii are not rendered. The left and right sides come last and cover
        // the corners where their colour differs from the top's or bottom's.
        auto side = [&](const litehtml::border& b, double x, double y, double w, double h) {
            if (b.width <= 0 || b.style == litehtml::border_style_none || b.style == litehtml::border_style_hidden)
                return;
            setColor(cr, b.color);
            cairo_rectangle(cr, x, y, w, h);
            cairo_fill(cr);
        };
        side(borders.top, box.x, box.y, box.width, borders.top.width);
        side(borders.bottom, box.x, box.bottom() - borders.bottom.width, box.width, borders.bottom.width);
        side(borders.left, box.x, box.y, borders.left.width, box.height);
        side(borders.right, box.right() - borders.right.width, box.y, borders.right.width, box.height);
        cairo_restore(cr);
    }

    void set_caption(const litehtml::tchar_t*) override {}
    // The page's own base changes how later addresses resolve. A null or empty one leaves the base
    // as it was, and so does one that cannot be made absolute.
    void set_base_url(const litehtml::tchar_t* base) override {
        std::string resolved = resolveURL(m_base, base ? base : "");
        if (!resolved.empty())
            m_base = resolved;
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override {
        if (url && *url)
            m_clicked = resolveURL(m_base, url);
    }
    void set_cursor(const litehtml::tchar_t*) override {}

    // The GLib calls expect valid UTF-8, so other text is left as it is. Upper and lower case go
    // into a new string because the length may change: the German sharp s becomes SS.
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        if (text.empty() || !g_utf8_validate(text.c_str(), gssize(text.size()), nullptr))
            return;
        gchar* changed = nullptr;
        if (tt == litehtml::text_transform_uppercase)
            changed = g_utf8_strup(text.c_str(), gssize(text.size()));
        else if (tt == litehtml::text_transform_lowercase)
            changed = g_utf8_strdown(text.c_str(), gssize(text.size()));
        else if (tt == litehtml::text_transform_capitalize) {
            gunichar first = g_utf8_get_char(text.c_str());
            const char* rest = g_utf8_next_char(text.c_str());
            // g_unichar_to_utf8 writes up to 6 bytes and no terminator; the zeroed buffer supplies
            // it. Only the first character of the given piece changes.
            char head[8] = {};
            g_unichar_to_utf8(g_unichar_totitle(first), head);
            text = std::string(head) + rest;
            return;
        }
        if (changed) {
            text = changed;
            g_free(changed);
        }
    }

    // Called for each external sheet. A missing one is noted as wanted and the text stays
    // untouched; one above the size limit counts as empty, so it is not asked for again.
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override {
        std::string address = absolute(url.c_str(), baseurl.c_str());
        auto it = m_resources.styleSheets.find(address);
        if (it == m_resources.styleSheets.end()) {
            want(m_wantedSheets, address);
            return;
        }
        text = it->second.size() <= m_limits.maxStyleSheetBytes ? it->second : std::string();
        // Relative addresses inside the sheet refer to the sheet, not to the page, so its own
        // address becomes the base for them.
        baseurl = address;
    }

    // Only the rectangle is kept; corner radii and the two flags have no effect on the clip.
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override { m_clips.push_back(pos); }
    void del_clip() override {
        if (!m_clips.empty())
            m_clips.pop_back();
    }
    void get_client_rect(litehtml::position& client) const override {
        client.x = client.y = 0;
        client.width = m_viewportWidth;
        client.height = m_viewportHeight;
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // Null leaves the creation to litehtml, which then builds its standard element for the
        // tag.
        return nullptr;
    }
    // What the page's media queries are tested against: a colour screen, with the device as large
    // as the viewport.
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = m_viewportWidth;
        media.height = media.device_height = m_viewportHeight;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "en";
        culture.clear();
    }
};

// The document points into the context and the container, so it is declared after them and
// destroyed first. Living on the heap keeps their addresses fixed while the owning pointer moves.
struct HtmlDocument::Impl {
    litehtml::context context;
    std::unique_ptr<HtmlContainer> container;
    litehtml::document::ptr document;
    foundation::Size size;
};

// Runs before the real parser and scans the markup once for tags, counting start tags and tracking
// the open elements. The size is checked first, so the scan itself has a bounded input. A value
// equal to its limit still passes.
foundation::Status HtmlDocument::checkBounds(const std::string& html, const HtmlLimits& limits) {
    if (html.size() > limits.maxBytes)
        return htmlError(1, "the page is larger than " + std::to_string(limits.maxBytes) + " bytes");
    // A stack of the elements the markup keeps open, as a browser's parser would roughly see
    // them: an upper bound of the tree's depth that needs no parse.
    std::vector<std::string> open;
    size_t elements = 0;
    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
        size_t lt = html.find('<', i);
        if (lt == std::string::npos || lt + 1 >= n)
            break;
        if (html.compare(lt, 4, "<!--") == 0) {
            size_t end = html.find("-->", lt + 4);
            // An unterminated comment swallows the rest of the page.
            i = end == std::string::npos ? n : end + 3;
            continue;
        }
        bool closing = html[lt + 1] == '/';
        size_t nameStart = lt + (closing ? 2 : 1);
        size_t nameEnd = nameStart;
        while (nameEnd < n && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '-' || html[nameEnd] == ':'))
            ++nameEnd;
        // A "<" without a letter after it, as in "a < b" or a doctype, is no tag; the scan goes on
        // one character later.
        if (nameEnd == nameStart || !std::isalpha(static_cast<unsigned char>(html[nameStart]))) {
            i = lt + 1;
            continue;
        }
        std::string name = lowered(html.substr(nameStart, nameEnd - nameStart));
        size_t gt = html.find('>', nameEnd);
        if (gt == std::string::npos)
            break;
        bool selfClosing = html[gt - 1] == '/';
        i = gt + 1;
        if (closing) {
            // Searches from the innermost element outwards. With div, p, b open, an end tag for p
            // removes p and b; std::next(it).base() is the forward iterator to that p. An end tag
            // with nothing open to match is ignored.
            auto it = std::find(open.rbegin(), open.rend(), name);
            if (it != open.rend())
                open.erase(std::next(it).base(), open.end());
            continue;
        }
        // Void and raw-text elements count too, as they also become nodes.
        if (++elements > limits.maxElements)
            return htmlError(2, "the page has more than " + std::to_string(limits.maxElements) + " elements");
        if (isRawText(name)) {
            // Jumps to the matching end tag, so a "<" inside a script is not taken for markup. The
            // element was not pushed, so its end tag normally finds nothing to close. Without an
            // end tag the rest of the page is its content.
            size_t end = lowered(html.substr(i, std::min(n - i, limits.maxBytes))).find("</" + name);
            i = end == std::string::npos ? n : i + end;
            continue;
        }
        if (isVoidElement(name) || selfClosing)
            continue;
        // Implied closes come before the push. Otherwise a long run of paragraphs or list items
        // without end tags would look like deep nesting and hit the limit.
        if (closesParagraph(name))
            closeImplied(open, "p");
        if (closesItsLikes(name))
            closeImplied(open, name);
        open.push_back(name);
        if (open.size() > limits.maxDepth)
            return htmlError(3, "the page nests more than " + std::to_string(limits.maxDepth) + " elements");
    }
    return foundation::success();
}

foundation::Result<std::unique_ptr<HtmlDocument>> HtmlDocument::make(const std::string& html, const std::string& baseURL,
                                                                     HtmlResources resources, const HtmlLimits& limits) {
    // The bounds come first, so an oversized or deeply nested page fails before litehtml builds
    // anything from it.
    MNT_TRY(checkBounds(html, limits));
    // The parser takes a C string, so a NUL would silently end the page there.
    if (html.find('\0') != std::string::npos)
        return htmlError(4, "the page holds a NUL byte");
    (void)loadAppFonts();
    auto impl = std::make_unique<Impl>();
    // The default styles have to be in the context before the document is created, because
    // creation applies them.
    impl->context.load_master_stylesheet(kHtmlMasterStyle);
    impl->container = std::make_unique<HtmlContainer>(baseURL, std::move(resources), limits);
    // Gumbo wants valid UTF-8; broken bytes become replacement characters first.
    std::string text = html;
    if (!g_utf8_validate(text.c_str(), gssize(text.size()), nullptr)) {
        gchar* valid = g_utf8_make_valid(text.c_str(), gssize(text.size()));
        text = valid;
        g_free(valid);
    }
    // The parse already calls back into the container, so the wanted lists start to fill here.
    impl->document = litehtml::document::createFromUTF8(text.c_str(), impl->container.get(), &impl->context);
    if (!impl->document)
        return htmlError(5, "the page could not be parsed");
    return std::unique_ptr<HtmlDocument>(new HtmlDocument(std::move(impl)));
}

HtmlDocument::HtmlDocument(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
HtmlDocument::~HtmlDocument() {
    // The document uses its container while it goes.
    if (m_impl)
        m_impl->document.reset();
}

const std::vector<std::string>& HtmlDocument::wantedStyleSheets() const { return m_impl->container->m_wantedSheets; }
const std::vector<std::string>& HtmlDocument::wantedImages() const { return m_impl->container->m_wantedImages; }
const std::string& HtmlDocument::baseURL() const { return m_impl->container->m_base; }

// Takes whole pixels from 1 to 16384: 390.7 lays out at 390, and 0 at 1. The size is kept for
// size(), which is zero until the first layout.
foundation::Size HtmlDocument::layout(double width) {
    int w = std::clamp(int(std::floor(width)), 1, 16384);
    // Set before media_changed, which reads it back through get_media_features; the media queries
    // in turn have to be settled before render places the boxes.
    m_impl->container->m_viewportWidth = w;
    m_impl->document->media_changed();
    m_impl->document->render(w);
    m_impl->size = { double(m_impl->document->width()), double(m_impl->document->height()) };
    return m_impl->size;
}

foundation::Size HtmlDocument::size() const { return m_impl->size; }

// Needs an earlier layout. The clip is in page coordinates, as it is applied after the translation
// to the origin.
void HtmlDocument::draw(BitmapContext& context, const foundation::Point& origin, const foundation::Rect& clip) {
    // The origin is rounded down and the extent up plus one, so the integer area covers the whole
    // clip: from x 10.6 with width 20 the clip ends at 30.6, and the area runs from 10 to 31.
    // Without the extra pixel it would stop at 30.
    litehtml::position area(int(std::floor(clip.origin.x)), int(std::floor(clip.origin.y)), int(std::ceil(clip.size.width)) + 1,
                            int(std::ceil(clip.size.height)) + 1);
    context.save();
    context.translate(origin.x, origin.y);
    context.clipToRect(clip);
    // Each drawing starts without clips, so none from an earlier run can hide part of the page.
    m_impl->container->m_clips.clear();
    m_impl->document->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &area);
    context.restore();
}

// Finds the link by playing a click: litehtml's hit test on press and release calls
// on_anchor_click if a link was hit. It therefore needs a layout, and the point is in page
// coordinates.
std::optional<std::string> HtmlDocument::linkAt(const foundation::Point& point) {
    int x = int(std::floor(point.x)), y = int(std::floor(point.y));
    litehtml::position::vector redraw;
    m_impl->container->m_clicked.reset();
    m_impl->document->on_lbutton_down(x, y, x, y, redraw);
    m_impl->document->on_lbutton_up(x, y, x, y, redraw);
    // Takes back the hover state the simulated press left, so a later drawing does not show the
    // link as hovered.
    m_impl->document->on_mouse_leave(redraw);
    auto clicked = std::move(m_impl->container->m_clicked);
    // A moved-from optional still holds a value, so it has to be emptied explicitly.
    m_impl->container->m_clicked.reset();
    return clicked;
}

namespace {
// Walks the tree in document order and takes text from the leaves. Elements with display none are
// skipped with everything below them, and the depth bound limits the recursion.
void collectText(const litehtml::element::ptr& element, std::string& out, int depth) {
    if (!element || depth > 4096 || element->get_display() == litehtml::display_none)
        return;
    size_t count = element->get_children_count();
    if (count == 0) {
        litehtml::tstring text;
        element->get_text(text);
        if (element->is_white_space()) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            return;
        }
        out += text;
        return;
    }
    for (size_t i = 0; i < count; ++i)
        collectText(element->get_child(int(i)), out, depth + 1);
    // Blocks end their words.
    auto display = element->get_display();
    // Without this, two paragraphs "one" and "two" would run together as "onetwo"; inline elements
    // add nothing, so a word that is partly bold stays whole.
    if (display != litehtml::display_inline && display != litehtml::display_inline_text && !out.empty() && out.back() != ' ')
        out += ' ';
}
}  // namespace

std::string HtmlDocument::visibleText() const {
    std::string out;
    collectText(m_impl->document->root(), out, 0);
    // Runs of white space become one space.
    std::string squeezed;
    for (char c : out) {
        bool space = std::isspace(static_cast<unsigned char>(c));
        // The empty test drops leading white space, and the loop after this one removes the single
        // space that may remain at the end: " a \n b " becomes "a b".
        if (space && (squeezed.empty() || squeezed.back() == ' '))
            continue;
        squeezed += space ? ' ' : c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ')
        squeezed.pop_back();
    return squeezed;
}

}  // namespace draw
