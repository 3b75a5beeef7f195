/*
 * Checks how HTML pages become text, pixels, links and lists of wanted resources. Most tests build
 * a document with one helper, which parses it against a fixed base address and lays it out 200
 * wide, and then question it; the pixel tests draw it on a white bitmap and read single points.
 * Layout has to come before drawing and hit tests, so the helper does it at once. Style sheets and
 * pictures are handed in under their absolute addresses. The tests for size limits and for address
 * resolving call the library directly, without a document.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "draw/Context.hpp"
#include "draw/HtmlDocument.hpp"

namespace {

constexpr const char* kBase = "https://pages.test/montaro/faq/";

// Records a failure and returns null if the page cannot be made, so callers assert on the pointer
// before they use it.
std::unique_ptr<draw::HtmlDocument> page(const std::string& html, draw::HtmlResources resources = {}) {
    auto made = draw::HtmlDocument::make(html, kBase, std::move(resources));
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
    if (!made.ok())
        return nullptr;
    auto doc = std::move(*made);
    doc->layout(200);
    return doc;
}

std::unique_ptr<draw::BitmapContext> drawn(draw::HtmlDocument& doc, int width = 200, int height = 200) {
    auto context = draw::BitmapContext::create(width, height);
    // White first, so that places the page does not paint read as 255, 255, 255.
    context->setFillColor(draw::Color::white());
    context->fillRect(foundation::Rect::make(0, 0, width, height));
    doc.draw(*context, { 0, 0 }, foundation::Rect::make(0, 0, width, height));
    return context;
}

// Premultiplied bytes of an opaque pixel, rounded to whole values.
std::array<int, 3> rgb(const draw::BitmapContext& context, int x, int y) {
    auto c = context.pixelAt(x, y).value();
    return { int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)) };
}

// Looks through a rectangle whose right and bottom edges are left out. Dark means that the three
// channels add up to less than 1.2 of 3. Pure red, green or blue adds up to 1 and would count too,
// so the area searched must not touch a coloured box.
bool hasDarkPixel(const draw::BitmapContext& context, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto c = context.pixelAt(x, y).value();
            if (c.r + c.g + c.b < 1.2)
                return true;
        }
    return false;
}

TEST(HtmlDocument, TextOfHeadingsListsEntitiesWithoutScriptsOrBrokenTags) {
    auto doc = page("<html><head><title>Hidden title</title><script>var secret = 'never shown';</script></head>"
                    "<body><h1>Questions</h1><ul><li>First &amp; best<li>Second &lt;item&gt;</ul>"
                    "<p>Broken <b>bold <i>tag</p><div>after &copy; 2026</div>"
                    "<script>document.write('written by script')</script><noscript>No scripts here</noscript></body></html>");
    ASSERT_TRUE(doc);
    // The list items have no closing tags and still come out apart, entities are decoded, and
    // blocks are joined by single spaces. The noscript text shows because scripts are not run.
    EXPECT_EQ(doc->visibleText(), "Questions First & best Second <item> Broken bold tag after \u00a9 2026 No scripts here");
}

TEST(HtmlDocument, ScriptTextNeverShowsEvenWhenStyledVisible) {
    // The page's own style asks for scripts to be displayed, so hiding them by a default style
    // alone would not be enough.
    auto doc = page("<style>script, style { display: block; }</style><body style='margin:0'>"
                    "<script>MUST NOT SHOW</script><p>Shown</p></body>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->visibleText().find("MUST NOT SHOW"), std::string::npos);
    EXPECT_NE(doc->visibleText().find("Shown"), std::string::npos);
}

TEST(HtmlDocument, DrawsBoxesStyleSheetsPicturesAndText) {
    draw::HtmlResources resources;
    // The keys are resolved addresses: /style/site.css starts from the host's root, while dot.png
    // is looked up in the base folder.
    resources.styleSheets["https://pages.test/style/site.css"] = ".box { background: #00ff00; width: 40px; height: 20px; }";
    resources.images["https://pages.test/montaro/faq/dot.png"] = draw::Image::filled(4, 4, draw::Color { 0, 0, 1, 1 });
    // With no margins the parts stack up exactly: red from 0 to 20, green from 20 to 40, the
    // picture from 40 to 60 and the heading below. The picture is a block so that no line spacing
    // shifts what follows.
    auto doc = page("<html><head><link rel='stylesheet' href='/style/site.css'></head>"
                    "<body style='margin:0'>"
                    "<div style='background:#ff0000;width:50px;height:20px'></div>"
                    "<div class='box'></div>"
                    "<img src='dot.png' width='20' height='20' style='display:block'>"
                    "<h1 style='margin:0;font-size:30px;color:#000'>Heading</h1></body></html>",
                    resources);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->wantedStyleSheets().empty());
    EXPECT_TRUE(doc->wantedImages().empty());
    auto c = drawn(*doc);
    EXPECT_EQ(rgb(*c, 10, 10), (std::array<int, 3> { 255, 0, 0 }));    // inline style
    EXPECT_EQ(rgb(*c, 60, 10), (std::array<int, 3> { 255, 255, 255 }));  // beside the box
    EXPECT_EQ(rgb(*c, 10, 30), (std::array<int, 3> { 0, 255, 0 }));    // the linked sheet
    EXPECT_EQ(rgb(*c, 10, 50), (std::array<int, 3> { 0, 0, 255 }));    // the picture, scaled up
    EXPECT_EQ(rgb(*c, 30, 50), (std::array<int, 3> { 255, 255, 255 }));
    // The search starts at 60, just under the blue picture, which would itself pass as dark.
    EXPECT_TRUE(hasDarkPixel(*c, 0, 60, 200, 100));                      // the heading's glyphs
}

TEST(HtmlDocument, NamesWhatItWantsWhenResourcesAreMissing) {
    auto doc = page("<link rel=stylesheet href='a.css'><link rel=stylesheet href='https://other.test/b.css'>"
                    "<img src='../pic.png'><div style=\"background-image:url('bg.png');height:10px\"></div>");
    ASSERT_TRUE(doc);
    // Wanted addresses come out absolute and in page order. The images include one from an img tag
    // and one from a CSS background.
    EXPECT_EQ(doc->wantedStyleSheets(), (std::vector<std::string> { "https://pages.test/montaro/faq/a.css", "https://other.test/b.css" }));
    EXPECT_EQ(doc->wantedImages(), (std::vector<std::string> { "https://pages.test/montaro/pic.png", "https://pages.test/montaro/faq/bg.png" }));
    drawn(*doc);  // draws without them
}

TEST(HtmlDocument, LinkHitBoxAndAbsoluteAddress) {
    auto doc = page("<body style='margin:0'><a href='/support/' style='display:block;width:100px;height:30px'>Support</a>"
                    "<p style='margin:0;height:30px'>plain</p><a href='https://elsewhere.test/x?y=1#z'>out</a></body>");
    ASSERT_TRUE(doc);
    // Two points near opposite corners of the 100 x 30 block show that the whole box is the link,
    // not just its letters.
    EXPECT_EQ(doc->linkAt({ 5, 10 }).value_or(""), "https://pages.test/support/");
    EXPECT_EQ(doc->linkAt({ 95, 25 }).value_or(""), "https://pages.test/support/");
    EXPECT_FALSE(doc->linkAt({ 150, 10 }));  // right of the block
    EXPECT_FALSE(doc->linkAt({ 5, 45 }));    // the paragraph
    // The block and the paragraph take 30 each, so this link starts at 60. Its query and fragment
    // are kept.
    EXPECT_EQ(doc->linkAt({ 5, 65 }).value_or(""), "https://elsewhere.test/x?y=1#z");
}

// Checks the limits on nesting, number of elements and bytes, and that harmless pages which look
// similar still pass.
TEST(HtmlDocument, HostilePagesAreRefusedBeforeLayout) {
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<div>";
    std::string many;
    for (int i = 0; i < 20001; ++i)
        many += "<br>";
    // 3u << 20 is 3,145,728 bytes of plain text, so size alone has to refuse it.
    std::string unclosedParagraphs, huge(3u << 20, 'a');
    // A new paragraph or item closes the one before it. Counting each of these 2000 start tags as
    // a level would refuse a page that is in fact shallow.
    for (int i = 0; i < 1000; ++i)
        unclosedParagraphs += "<p>line<li>item";
    struct Case {
        const char* name;
        std::string html;
        bool accepted;
    };
    // The comment and the script hold the same 300 tags that are refused as real elements, so only
    // parsed elements may count. The 500 closed siblings show that depth goes down again at a
    // closing tag.
    const Case cases[] = {
        { "deep nesting", deep, false },
        { "too many elements", many, false },
        { "too many bytes", huge, false },
        { "siblings closed in turn", [] { std::string s; for (int i = 0; i < 500; ++i) s += "<div><span>x</span></div>"; return s; }(), true },
        { "unclosed paragraphs and items", unclosedParagraphs, true },
        { "a comment full of tags", "<!--" + deep + "-->", true },
        { "tags inside a script", "<script>" + deep + "</script>", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(draw::HtmlDocument::checkBounds(c.html).ok(), c.accepted) << c.name;
}

TEST(HtmlDocument, ResolvesReferences) {
    struct Case {
        const char* base;
        const char* reference;
        const char* expected;
    };
    // Dots are resolved in the path alone. For ./../../z/./w from /x/y/, the two steps up lead to
    // the root and leave /z/w, while the ../a in the query stays as written. A reference that
    // starts with // takes only the scheme from the base.
    const Case cases[] = {
        { "https://a.test/x/y.html", "z.css", "https://a.test/x/z.css" },
        { "https://a.test/x/y.html", "/z.css", "https://a.test/z.css" },
        { "https://a.test/x/y.html", "../z.css", "https://a.test/z.css" },
        { "https://a.test/x/", "https://b.test/", "https://b.test/" },
        { "https://a.test/x/", "//b.test/p", "https://b.test/p" },
        { "https://a.test/x/y/", "./../../z/./w?q=../a#f", "https://a.test/z/w?q=../a#f" },
        { "https://a.test/x/", "..", "https://a.test/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(draw::resolveURL(c.base, c.reference), c.expected) << c.reference;
}

}  // namespace
