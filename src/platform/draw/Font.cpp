/*
 * Turns font names into installed faces through fontconfig and builds Pango descriptions with
 * unhinted metrics for them. One process-wide state, guarded by the recursive text lock, holds the
 * configuration, the Pango context and a cache of faces by requested name. A request goes from the
 * cache to fontconfig, then to the app font if fallback is allowed, and ends in a description
 * whose metrics are scaled from one measurement per cached face. The first use settles the
 * configuration, so a custom file has to reach loadAppFonts before a font is made or looked up.
 */
#include "draw/Font.hpp"

#include <cairo.h>
#include <cctype>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <map>
#include <set>
#include <pango/pangocairo.h>

#include "draw/TextInternal.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"

namespace draw {

namespace {

// The answer for one requested name, cached even when nothing was found, so a missing name is
// searched once. A face installed later does not change an answer already cached.
struct Face {
    bool found { false };
    std::string family;
    int weight { 400 };  // OpenType weight
    PangoStyle style { PANGO_STYLE_NORMAL };
    PangoStretch stretch { PANGO_STRETCH_NORMAL };
    // Metrics at kMetricsSize, measured once: unhinted metrics scale linearly with the size.
    bool measured { false };
    double ascender { 0 };
    double descender { 0 };
    double leading { 0 };
};

// Metrics scale by size / 100: an ascender of 95 measured here gives 19 at size 20.
constexpr double kMetricsSize = 100;

struct FontState {
    bool loaded { false };
    foundation::Status loadStatus { foundation::success() };
    FcConfig* config { nullptr };
    PangoFontMap* fontMap { nullptr };
    PangoContext* context { nullptr };
    std::map<std::string, Face> faces;  // by the name asked for
    std::set<std::string> reportedFallbacks;
};

// The static is initialised once even when threads race for it, but its contents still need the
// text lock.
FontState& state() {
    static FontState s;
    return s;
}

// Family names compare as fontconfig compares them: case and blanks ignored.
bool sameFamily(const char* a, const char* b) {
    // "Noto Sans" and "notosans" both squeeze to "notosans". tolower is undefined for negative
    // values, which bytes above 127 would be where char is signed, hence the cast.
    auto squeeze = [](const char* s) {
        std::string out;
        for (; *s; ++s)
            if (*s != ' ')
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
        return out;
    };
    return squeeze(a) == squeeze(b);
}

// Fontconfig widths are percentages of normal, so a value between two steps takes the wider one:
// 80 lies above condensed (75) and becomes semi-condensed (87).
PangoStretch stretchFromFc(int width) {
    if (width <= FC_WIDTH_ULTRACONDENSED) return PANGO_STRETCH_ULTRA_CONDENSED;
    if (width <= FC_WIDTH_EXTRACONDENSED) return PANGO_STRETCH_EXTRA_CONDENSED;
    if (width <= FC_WIDTH_CONDENSED) return PANGO_STRETCH_CONDENSED;
    if (width <= FC_WIDTH_SEMICONDENSED) return PANGO_STRETCH_SEMI_CONDENSED;
    if (width <= FC_WIDTH_NORMAL) return PANGO_STRETCH_NORMAL;
    if (width <= FC_WIDTH_SEMIEXPANDED) return PANGO_STRETCH_SEMI_EXPANDED;
    if (width <= FC_WIDTH_EXPANDED) return PANGO_STRETCH_EXPANDED;
    if (width <= FC_WIDTH_EXTRAEXPANDED) return PANGO_STRETCH_EXTRA_EXPANDED;
    return PANGO_STRETCH_ULTRA_EXPANDED;
}

// Copies what it needs, so the result outlives the pattern. Without a family, found stays false; a
// missing weight, slant or width keeps its regular value.
Face faceFromPattern(FcPattern* font) {
    Face f;
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
        return f;
    f.found = true;
    f.family = reinterpret_cast<const char*>(family);
    double weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetDouble(font, FC_WEIGHT, 0, &weight) != FcResultMatch) {
        int w = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(font, FC_WEIGHT, 0, &w) == FcResultMatch)
            weight = w;
    }
    // Fontconfig has a weight scale of its own: its bold, 200, becomes 700, the scale PangoWeight
    // uses.
    f.weight = static_cast<int>(std::lround(FcWeightToOpenTypeDouble(weight)));
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    f.style = slant == FC_SLANT_ITALIC ? PANGO_STYLE_ITALIC
              : slant == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                          : PANGO_STYLE_NORMAL;
    int width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);
    f.stretch = stretchFromFc(width);
    return f;
}

// The face that answers to a name: an alias or family of that name whose face is installed, or a
// face whose PostScript name it is.
Face resolveFace(FcConfig* config, const std::string& name) {
    Face none;
    if (name.empty())
        return none;
    // FcFontMatch returns the closest font even for an unknown name, so a match alone proves
    // nothing. The first family left after substitution is the one the match has to carry, which
    // is how an alias counts as found.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcChar8* wanted = nullptr;
    // Copied, because the string fontconfig hands out belongs to the pattern, which is destroyed
    // before the comparison.
    std::string wantedFamily = name;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &wanted) == FcResultMatch)
        wantedFamily = reinterpret_cast<const char*>(wanted);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match) {
        bool ok = false;
        FcChar8* fam = nullptr;
        // A face may list several family names, and one equal name is enough.
        for (int i = 0; !ok && FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
            ok = sameFamily(reinterpret_cast<const char*>(fam), wantedFamily.c_str());
        FcChar8* ps = nullptr;
        if (!ok && FcPatternGetString(match, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch)
            ok = name == reinterpret_cast<const char*>(ps);
        // Has to run before the match is destroyed, since the family string lives in it.
        Face f = ok ? faceFromPattern(match) : none;
        FcPatternDestroy(match);
        if (f.found)
            return f;
    }
    // A PostScript name that is not also a family name.
    FcPattern* byPs = FcPatternCreate();
    FcPatternAddString(byPs, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* set = FcFontList(config, byPs, os);
    Face f;
    if (set && set->nfont > 0)
        f = faceFromPattern(set->fonts[0]);
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(byPs);
    return f;
}

std::string defaultConfigPath() { return foundation::paths::resourcePath("fonts/fonts.conf"); }

// Called with the text lock held.
void ensureLoaded(const std::string& configPath) {
    FontState& s = state();
    if (s.loaded)
        return;
    // Set before the work, so a failed load is not tried again. The error stays in loadStatus
    // while the rest of the setup goes on with the system's fonts.
    s.loaded = true;
    FcInit();
    FcConfig* config = FcInitLoadConfigAndFonts();
    std::string path = configPath.empty() ? defaultConfigPath() : configPath;
    if (!foundation::files::isRegularFile(path)) {
        s.loadStatus = foundation::Error("draw", 10, "The font configuration is missing: " + path);
    } else if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue)) {
        s.loadStatus = foundation::Error("draw", 11, "The font configuration could not be read: " + path);
    }
    // The system's fonts were collected before the app's file was parsed; building again takes in
    // the font directories that file adds.
    FcConfigBuildFonts(config);
    FcConfigSetCurrent(config);  // pango's font map reads the current configuration
    s.config = config;
    // The FreeType map is the one that finds fonts through fontconfig. It is null when cairo was
    // built without that backend, and the platform's default map serves instead.
    s.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!s.fontMap)
        s.fontMap = pango_cairo_font_map_new();
    s.context = pango_font_map_create_context(s.fontMap);
    pango_cairo_context_set_resolution(s.context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    // Without hinting and metric rounding, sizes scale linearly, which the single measurement in
    // measure relies on.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(s.context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(s.context, FALSE);
    pango_context_set_language(s.context, pango_language_from_string("en"));
}

// Inserting into a std::map does not move its nodes, so the reference stays valid while other
// names are added.
Face& faceFor(const std::string& name) {
    FontState& s = state();
    auto it = s.faces.find(name);
    if (it == s.faces.end())
        it = s.faces.emplace(name, resolveFace(s.config, name)).first;
    return it->second;
}

// Lays out "Hg" at the metrics size and reads the line's logical box. With a baseline at 95, a
// height of 120 and a font line height of 125, the ascender is 95, the descender -25 and the
// leading 5.
void measure(Face& face, PangoFontDescription* desc) {
    if (face.measured)
        return;
    face.measured = true;
    PangoContext* ctx = state().context;
    PangoFontDescription* at = pango_font_description_copy(desc);
    pango_font_description_set_absolute_size(at, kMetricsSize * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, at);
    pango_layout_set_text(layout, "Hg", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    double height = logical.height / double(PANGO_SCALE);
    g_object_unref(layout);
    double leading = 0;
    if (PangoFont* pf = pango_context_load_font(ctx, at)) {
        PangoFontMetrics* metrics = pango_font_get_metrics(pf, nullptr);
        leading = std::max(0.0, pango_font_metrics_get_height(metrics) / double(PANGO_SCALE) - height);
        pango_font_metrics_unref(metrics);
        g_object_unref(pf);
    }
    pango_font_description_free(at);
    face.ascender = baseline;
    face.descender = baseline - height;
    face.leading = leading;
}

}  // namespace

namespace detail {

// Recursive, so code that holds it can still call loadAppFonts or make a font, which lock it
// again.
std::recursive_mutex& textLock() {
    static std::recursive_mutex m;
    return m;
}

// Takes no lock itself: the caller holds textLock, as this may run the first load. The context
// stays owned by the shared state.
PangoContext* pangoContext() {
    ensureLoaded({});
    return state().context;
}

}  // namespace detail

// Later calls return the first load's status, whatever path they pass.
foundation::Status loadAppFonts(const std::string& configPath) {
    std::lock_guard lock(detail::textLock());
    ensureLoaded(configPath);
    return state().loadStatus;
}

FontPtr Font::named(const std::string& name, double size) { return make(name, size, true); }
FontPtr Font::exact(const std::string& name, double size) { return make(name, size, false); }

bool Font::isAvailable(const std::string& name) {
    std::lock_guard lock(detail::textLock());
    ensureLoaded({});
    return faceFor(name).found;
}

Font::~Font() {
    if (m_desc)
        pango_font_description_free(m_desc);
}

FontPtr Font::withSize(double size) const { return make(m_name, size, true); }

// Looks up the face, falls back if allowed, then fills the description and the scaled metrics, all
// under the lock. If even the app font is missing, the generic sans-serif family is used and its
// metrics are cached in the app font's entry.
FontPtr Font::make(const std::string& name, double size, bool allowFallback) {
    std::lock_guard lock(detail::textLock());
    ensureLoaded({});
    Face* face = &faceFor(name);
    bool fallback = false;
    if (!face->found) {
        if (!allowFallback)
            return nullptr;
        fallback = true;
        face = &faceFor(kAppFontName);
        // Said once per name: a missing alias or face would otherwise only show as another look.
        if (!name.empty() && state().reportedFallbacks.insert(name).second)
            foundation::logFormat("Font \"%s\" has no face; drawn in the app font", name.c_str());
    }
    if (!std::isfinite(size) || size < 0)
        size = 0;
    // make_shared cannot reach the private constructor.
    auto font = std::shared_ptr<Font>(new Font);
    font->m_name = name;
    font->m_size = size;
    font->m_fallback = fallback;
    font->m_desc = pango_font_description_new();
    if (face->found) {
        font->m_family = face->family;
        pango_font_description_set_family(font->m_desc, face->family.c_str());
        pango_font_description_set_weight(font->m_desc, static_cast<PangoWeight>(face->weight));
        pango_font_description_set_style(font->m_desc, face->style);
        pango_font_description_set_stretch(font->m_desc, face->stretch);
    } else {
        font->m_family = "sans-serif";
        pango_font_description_set_family(font->m_desc, "sans-serif");
    }
    // Pango refuses a zero size.
    pango_font_description_set_absolute_size(font->m_desc, std::max(size, 1.0 / 64) * PANGO_SCALE);
    measure(*face, font->m_desc);
    double k = size / kMetricsSize;
    font->m_ascender = face->ascender * k;
    font->m_descender = face->descender * k;
    font->m_leading = face->leading * k;
    return font;
}

}  // namespace draw
