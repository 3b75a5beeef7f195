/*
 * Supplies a single constant CSS text and no code that runs. Its rules add up by element: one
 * selector list sets how a box is displayed, and later ones add margins, fonts or list markers to
 * the same elements, so a change to one tag can mean editing several rules. Selectors here are
 * mostly bare tag names, the weakest kind above the universal selector, so a more specific rule
 * overrides them.
 */
#pragma once
// The style every page starts from: which elements are blocks, lists and tables, what never
// shows, and the usual sizes of headings and margins.
namespace draw {

// The raw string ends only at its closing delimiter, so quotes and parentheses in the CSS need no
// escaping. Heading margins are in em of the heading's own font size: inside 16px text an h1 is
// 32px, and its 0.67em margin is 21.44px. The two-tag list selectors outrank the plain ul and ol
// rules, which removes the 1em margins from nested lists. Since vertical-align does not inherit by
// default, both tr and the cells must say inherit for the row group's middle to reach a td.
inline constexpr const char* kHtmlMasterStyle = R"CSS(
html { display: block; position: relative; }
head, script, style, title, meta, link, base, template, noembed, noframes, param, area, datalist { display: none; }
body { display: block; margin: 8px; line-height: 1.3; }
address, article, aside, blockquote, center, dialog, div, dd, dl, dt, fieldset, figure, figcaption, footer, form,
header, hgroup, main, nav, section, summary, details, legend, menu, pre, p, h1, h2, h3, h4, h5, h6, hr, ul, ol { display: block; }
p, blockquote, figure, dl, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
ul, ol, menu { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul, menu { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ul ol, ol ol, ul ul, ol ul { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
dd { margin-left: 40px; }
hr { border-style: solid; border-width: 1px; border-color: gray; margin-top: 0.5em; margin-bottom: 0.5em; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
center { text-align: center; }
a:link, a[href] { color: #0a66c2; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
table { display: table; border-spacing: 2px; border-collapse: separate; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
input, button, select, textarea { display: inline-block; }
)CSS";

}  // namespace draw
