#pragma once
// Draws view trees through the draw layer: each view's presentation geometry, alpha, background
// with its rounded corners, border, shadow, clipping and mask, its own content and its subviews.
#include <string>

#include "foundation/Error.hpp"
#include "ui/Drawing.hpp"
#include "ui/View.hpp"

namespace ui {

// Draws the view (and its subviews) into the context, in the view's bounds coordinates: the
// caller's current transform maps the view's bounds.
void renderViewContent(Canvas& canvas, View& view);
// Draws a subview tree with its own transform applied (superview coordinates).
void renderSubtree(Canvas& canvas, View& view);
// A picture of the view's bounds at a scale (pixels per point); lays the tree out first when the
// view is a window.
Image snapshotView(View& view, double scale);
// The snapshot written as a PNG file (atomically).
foundation::Status writeSnapshotPNG(View& view, const std::string& path, double scale);

}  // namespace ui
