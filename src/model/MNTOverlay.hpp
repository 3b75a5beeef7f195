/*
 * Describes one overlay as a record that can be archived by itself, which lets a clip store its
 * overlay as a nested object. Its properties are plain members without locking and start out zero,
 * false or empty, so a new record has blend mode None.
 */
#pragma once
// A looping overlay movie of the overlay list.
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/KeyedArchive.hpp"
#include "model/MNTBaseObject.hpp"
#include "model/MNTProperty.hpp"

// How an overlay is blended over the frame.
enum MNTOverlayBlendMode : int32_t {
    // The blendMode property stores these codes as a plain int32_t and its setter accepts any
    // integer, so code that reads it can meet a value outside this list.
    MNTOverlayBlendModeNone = 0,
    MNTOverlayBlendModeScreen = 1,
    MNTOverlayBlendModeOverlay = 2,
    MNTOverlayBlendModeChromaKey = 3,
    MNTOverlayBlendModeMultiply = 4,
    MNTOverlayBlendModeAlphaBlend = 5,
    MNTOverlayBlendModeDisplacementDistortion = 6,
    MNTOverlayBlendModeExclusion = 7,
    MNTOverlayBlendModeLighten = 8,
    MNTOverlayBlendModeBlur = 9,
    MNTOverlayBlendModeBloom = 10,
    MNTOverlayBlendModeVignette = 11,
    MNTOverlayBlendModeGradient = 12,
};

class MNTOverlay : public MNTBaseObject, public foundation::Archivable {
    MNT_PROPERTY(bool, isDownloaded, IsDownloaded)
    MNT_PROPERTY(int32_t, blendMode, BlendMode)
    MNT_PROPERTY(int32_t, version, Version)
    MNT_PROPERTY(std::string, identifier, Identifier)
    MNT_PROPERTY(std::string, downloadURL, DownloadURL)
    MNT_PROPERTY(std::string, name, Name)
    MNT_PROPERTY(std::string, imageName, ImageName)
    MNT_PROPERTY(std::string, fileName, FileName)
    MNT_PROPERTY(std::string, fileExtension, FileExtension)
    MNT_PROPERTY(std::string, imageURL, ImageURL)
    MNT_PROPERTY(int64_t, order, Order)

public:
    // The property macro ends in a private section, so public has to be opened again before these
    // methods.
    std::string className() const override { return "MNTOverlay"; }
    std::vector<std::string> classHierarchy() const override { return { "MNTOverlay", "MNTBaseObject", "NSObject" }; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder);
};
