/*
 * Supplies views with fonts, named pictures and tinted copies, and maps text alignment to the draw
 * layer. A picture is looked for in the resource files, then in the icon set, and finally replaced
 * by a placeholder; the outcome is cached by name for the life of the process.
 */
#include "ui/Drawing.hpp"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "ui/Icons.hpp"
#include "ui/Window.hpp"

namespace ui {

draw::TextAlignment toDraw(TextAlignment a) {
    switch (a) {
    case TextAlignment::Left:
        return draw::TextAlignment::Left;
    case TextAlignment::Center:
        return draw::TextAlignment::Center;
    case TextAlignment::Right:
        return draw::TextAlignment::Right;
    case TextAlignment::Justified:
        return draw::TextAlignment::Justified;
    case TextAlignment::Natural:
        return draw::TextAlignment::Natural;
    }
    return draw::TextAlignment::Natural;
}

Font systemFont(double size) {
    static std::once_flag once;
    // Runs before the first font is created, even when several threads ask at once.
    std::call_once(once, [] { (void)draw::loadAppFonts(); });
    return draw::Font::appFont(size);
}

Image imageNamed(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, Image> cache;
    // Held during loading too, so nothing called below may re-enter imageNamed: std::mutex is not
    // recursive.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    std::filesystem::path root = foundation::paths::resourcesFolder();
    Image found;
    // Pictures drawn for the app first, pixel density variants before plain ones so they stay
    // sharp at the screen scale; then the icon set.
    for (auto [suffix, scale] : { std::pair { "@2x", 2.0 }, std::pair { "@3x", 3.0 }, std::pair { "", 1.0 } }) {
        for (auto folder : { "images", "" }) {
            auto path = root / folder / (name + suffix + ".png");
            std::error_code ec;
            if (!std::filesystem::exists(path, ec))
                continue;
            auto img = draw::loadImageFile(path.string());
            if (img.ok()) {
                found = img.value()->withScale(scale, img.value()->orientation());
                break;
            }
        }
        if (found)
            break;
    }
    if (!found)
        found = iconNamed(name, Screen::main().scale);
    if (!found) {
        foundation::logFormat("images: no picture named \"%s\"", name.c_str());
        found = placeholderImage(Screen::main().scale);
    }
    // Placeholders are cached as well, so a missing name is logged once.
    cache[name] = found;
    return found;
}

Image tintedImage(const Image& image, const Color& color) {
    if (!image)
        return nullptr;
    auto ctx = draw::BitmapContext::create(image->pixelWidth(), image->pixelHeight(), draw::Origin::TopLeft, image->scale());
    if (!ctx)
        return image;
    // Pixels become points here: 120 pixels at scale 2 fill 60 points.
    Rect r = Rect::make(0, 0, image->pixelWidth() / image->scale(), image->pixelHeight() / image->scale());
    ctx->drawImage(*image, r);
    // SourceAtop keeps the alpha already drawn, so the colour lands only on painted pixels.
    ctx->setBlendMode(draw::BlendMode::SourceAtop);
    ctx->setFillColor(toDraw(color));
    ctx->fillRect(r);
    return ctx->makeImage();
}

}  // namespace ui
