#pragma once
// Fonts by PostScript name. The app's font names are served by fontconfig aliases in
// resources/fonts/fonts.conf (loadAppFonts), so the same names render on every machine; installed
// faces are also found by their family or PostScript name. A name that is neither falls back to
// the app font.
#include <memory>
#include <string>

#include "foundation/Error.hpp"

typedef struct _PangoFontDescription PangoFontDescription;

namespace draw {

inline constexpr const char* kAppFontName = "SFProText-Regular";

// Loads the app's font configuration (resources/fonts/fonts.conf, or the given file) on top of
// the system's. Safe to call more than once and from any thread; only the first call loads.
foundation::Status loadAppFonts(const std::string& configPath = {});

class Font;
using FontPtr = std::shared_ptr<const Font>;

class Font {
public:
    // The named font, or the app font when no face answers to the name. Never null.
    static FontPtr named(const std::string& name, double pointSize);
    // The named font, or nullptr when no alias or installed face answers to the name.
    static FontPtr exact(const std::string& name, double pointSize);
    static FontPtr appFont(double pointSize) { return named(kAppFontName, pointSize); }
    static bool isAvailable(const std::string& name);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return m_name; }  // the name asked for
    double pointSize() const { return m_size; }
    const std::string& family() const { return m_family; }  // the face's family
    bool isFallback() const { return m_fallback; }
    FontPtr withSize(double pointSize) const;

    // Metrics in points: ascender above the baseline (positive), descender below it (negative),
    // line height = ascender - descender + leading.
    double ascender() const { return m_ascender; }
    double descender() const { return m_descender; }
    double leading() const { return m_leading; }
    double lineHeight() const { return m_ascender - m_descender + m_leading; }

    const PangoFontDescription* description() const { return m_desc; }

private:
    Font() = default;
    static FontPtr make(const std::string& name, double size, bool allowFallback);
    std::string m_name;
    std::string m_family;
    double m_size { 0 };
    bool m_fallback { false };
    double m_ascender { 0 };
    double m_descender { 0 };
    double m_leading { 0 };
    PangoFontDescription* m_desc { nullptr };
};

}  // namespace draw
