/*
 * Forwards colour, font and translation lookups to MNTConstants and adds the text and time helpers
 * that panels need. The two UTF-8 helpers treat bad input differently: titleName repairs it, while
 * upperCased returns it unchanged.
 */
#include "panels/MNTPanelStyle.hpp"

#include <glib.h>

#include <cstdarg>

#include "foundation/Format.hpp"
#include "model/MNTConstants.hpp"

namespace mntpanels {

ui::Color appColor(int type) { return MNTConstants::getAppColorWithType(type).value_or(ui::Color::white()); }

ui::Font appFont(double size) { return MNTConstants::getDefaultAppFontWithSize(size); }

ui::Font newAppFont(double size) { return MNTConstants::getNewAppFontWithSize(size); }

std::string localized(const std::string& key) { return MNTConstants::getLocalizedString(key); }

namespace {
// The argument's type must match the format, a double for %f and an int for %d, and the compiler
// cannot check a format known only at run time. The two typed functions below fix the type for
// their callers.
std::string formatRuntime(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = foundation::formatV(format, args);
    va_end(args);
    return out;
}
}  // namespace

std::string formatNumber(const std::string& format, double value) { return formatRuntime(format.c_str(), value); }

std::string formatInteger(const std::string& format, int value) { return formatRuntime(format.c_str(), value); }

std::string titleName(const std::string& name) {
    constexpr long kLimit = 15;
    std::string text = name;
    // The GLib calls below count and step by character and need valid UTF-8. The repaired copy is
    // a new allocation, freed once its text has been taken over.
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* fixed = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
        text = fixed;
        g_free(fixed);
    }
    if (g_utf8_strlen(text.c_str(), -1) >= kLimit) {
        const char* end = g_utf8_offset_to_pointer(text.c_str(), kLimit);
        // The right side is built completely before it is assigned, so end, which points into
        // text, still holds while it is read.
        text = std::string(text.c_str(), end) + "...";
    }
    // Capitals can be longer than the source, as when the German sharp s becomes SS, so a title
    // may exceed the length cut above.
    gchar* upper = g_utf8_strup(text.c_str(), -1);
    std::string out = upper;
    g_free(upper);
    return out;
}

std::string upperCased(const std::string& text) {
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gchar* upper = g_utf8_strup(text.c_str(), -1);
    std::string out = upper;
    g_free(upper);
    return out;
}

double secondsOf(const foundation::Time& time) { return time.isNumeric() ? time.seconds() : 0; }

}  // namespace mntpanels
