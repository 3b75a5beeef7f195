/*
 * Turns an SVG text into an Image by checking the pixel size, parsing with librsvg and drawing
 * into a new cairo surface. Each failure comes back as a "draw.svg" error, and the parser handle
 * and the cairo context are released before the drawing result is examined.
 */
#include "draw/Svg.hpp"

#include <cairo.h>
#include <cmath>
#include <librsvg/rsvg.h>

namespace draw {

namespace {

foundation::Error svgError(const std::string& message) {
    return foundation::Error("draw.svg", 1, message);
}

}  // namespace

foundation::Result<ImagePtr> renderSvg(const std::string& document, double width, double height, double scale) {
    int pixelWidth = static_cast<int>(std::lround(width * scale));
    int pixelHeight = static_cast<int>(std::lround(height * scale));
    // Written as !(scale > 0) so that NaN is refused along with zero and negative scales.
    if (!(scale > 0) || pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > Image::kMaxSide ||
        pixelHeight > Image::kMaxSide)
        return svgError("Bad picture size");
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()), document.size(), &error);
    if (!handle) {
        // The text is copied first, because g_error_free releases the message with the error.
        std::string message = error ? error->message : "unreadable document";
        if (error)
            g_error_free(error);
        return svgError("The vector picture could not be read: " + message);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    cairo_t* cr = cairo_create(surface);
    // The viewport is in pixels, not points: 100 x 50 points at scale 2 gives a 200 x 100 box.
    RsvgRectangle viewport { 0, 0, static_cast<double>(pixelWidth), static_cast<double>(pixelHeight) };
    gboolean drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn) {
        std::string message = error ? error->message : "drawing failed";
        if (error)
            g_error_free(error);
        cairo_surface_destroy(surface);
        return svgError("The vector picture could not be drawn: " + message);
    }
    ImagePtr image = Image::adoptSurface(surface, scale);
    if (!image)
        return svgError("The vector picture could not be drawn");
    return image;
}

}  // namespace draw
