#pragma once
// HTML and CSS pages laid out by litehtml and drawn with cairo and pango. Scripts never run.
// A page is bounded before layout (bytes, elements, nesting); what it links to (style sheets,
// images) is never fetched here: the caller hands in what it fetched and asks which addresses
// the page wanted.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Image.hpp"
#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"

namespace draw {

class BitmapContext;

struct HtmlLimits {
    size_t maxBytes { 2u << 20 };
    size_t maxElements { 20000 };
    // Elements open at once, as the markup nests them.
    size_t maxDepth { 200 };
    size_t maxStyleSheetBytes { 512u << 10 };
    // Addresses remembered as wanted, per kind.
    size_t maxWantedResources { 16 };
};

struct HtmlResources {
    std::map<std::string, std::string> styleSheets;  // absolute address -> CSS text
    std::map<std::string, ImagePtr> images;          // absolute address -> picture
};

class HtmlDocument {
public:
    // Checks the page against the limits, then parses it. The base address resolves relative
    // links and resources.
    static foundation::Result<std::unique_ptr<HtmlDocument>> make(const std::string& html, const std::string& baseURL,
                                                                  HtmlResources resources = {}, const HtmlLimits& limits = {});
    // The limits alone (no parse): bytes, element count and an upper bound of the nesting.
    static foundation::Status checkBounds(const std::string& html, const HtmlLimits& limits = {});
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // Absolute addresses the page asked for and the resources did not hold, in page order.
    const std::vector<std::string>& wantedStyleSheets() const;
    const std::vector<std::string>& wantedImages() const;
    const std::string& baseURL() const;

    // Lays the page out to a width in points; returns the laid-out size.
    foundation::Size layout(double width);
    foundation::Size size() const;
    // Draws the part of the page inside the clip (page coordinates) with the page's top left at
    // the origin.
    void draw(BitmapContext& context, const foundation::Point& origin, const foundation::Rect& clip);
    // The absolute address of the link at a point of the page (after layout); none off links.
    std::optional<std::string> linkAt(const foundation::Point& point);
    // The text of the elements that are displayed, words separated by single spaces.
    std::string visibleText() const;

    struct Impl;

private:
    explicit HtmlDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// A reference resolved against a base address (RFC 3986); "" when either cannot be parsed.
std::string resolveURL(const std::string& base, const std::string& reference);

}  // namespace draw
