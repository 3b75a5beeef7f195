// Web pages on arbitrary bytes: refused by the bounds, or parsed, laid out, drawn, hit-tested and
// read back, never a crash. The first byte picks the layout width; a style sheet the page links
// to gets the same bytes, so rules reach the layout too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "draw/Context.hpp"
#include "draw/HtmlDocument.hpp"

// Fontconfig, pango and their helpers keep process-wide caches that are never freed; they are not
// leaks of the page's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libcairo.so\nleak:libpixman-1.so\nleak:libfreetype.so\nleak:libexpat.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    double width = 40 + data[0] * 2;
    std::string html(reinterpret_cast<const char*>(data + 1), size - 1);
    draw::HtmlResources resources;
    resources.styleSheets["https://fuzz.test/s.css"] = html;
    resources.images["https://fuzz.test/p.png"] = draw::Image::filled(3, 2, draw::Color { 1, 0, 0, 1 });
    auto doc = draw::HtmlDocument::make(html, "https://fuzz.test/", resources);
    if (!doc.ok())
        return 0;
    auto laid = (*doc)->layout(width);
    auto context = draw::BitmapContext::create(128, 128);
    if (context)
        (*doc)->draw(*context, { 0, 0 }, foundation::Rect::make(0, 0, 128, 128));
    (void)(*doc)->linkAt({ laid.width / 2, 5 });
    (void)(*doc)->visibleText();
    return 0;
}
