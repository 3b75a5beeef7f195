#pragma once
// Placement of source pictures on the output canvas, and two image factories. Positions and
// sizes are in preview-area units (the initial resolution), results in output pixels (the final
// resolution); images live in a y-up plane.
#include "av/PixelBuffer.hpp"
#include "foundation/Geometry.hpp"
#include "foundation/Color.hpp"
#include "imaging/Image.hpp"

struct CIImageExtensions {
    // The buffer as an image scaled in x and y so that its extent is exactly resolution.
    static imaging::ImagePtr imageWithCVPixelBuffer(const av::PixelBufferPtr& buffer, const foundation::Size& resolution);
    // A solid image of the colour, extent (0, 0, width, height).
    static imaging::ImagePtr imageWithSize(const foundation::Size& size, const foundation::Color& color);

    // Oriented by transform, rotated by rotationAngle degrees clockwise, flipped by negative sx or
    // sy, scaled to size (of the rotated bounding box) and placed with its lower-left at position.
    static imaging::ImagePtr renderImageForFinalResolutionAtPosition(
        const imaging::ImagePtr& image, const foundation::Size& finalResolution, const foundation::Size& initialResolution,
        const foundation::AffineTransform& transform, const foundation::Point& position, const foundation::Size& size,
        double rotationAngle, double sx, double sy, int scalingMethod);
    // Oriented, scaled to size (unrotated), rotated, flipped and centred on center.
    static imaging::ImagePtr renderImageForFinalResolutionAtCenter(
        const imaging::ImagePtr& image, const foundation::Size& finalResolution, const foundation::Size& initialResolution,
        const foundation::AffineTransform& transform, const foundation::Point& center, const foundation::Size& size,
        double rotationAngle, double sx, double sy, int scalingMethod);

    // A white board with dark translucent tiles on every second cell, the top-left one dark.
    static imaging::ImagePtr createCheckerBoardImageWithSize(const foundation::Size& boardSize, const foundation::Size& tileSize);

    // The orientation fix alone (first step of both placements).
    static imaging::ImagePtr orientedImage(const imaging::ImagePtr& image, const foundation::AffineTransform& transform);
    // √(F width × F height / (I width × I height)).
    static double resolutionFactor(const foundation::Size& finalResolution, const foundation::Size& initialResolution);
};
