/*
 * Holds the data that describes one effect, with archiving to store it. MNTVideoEffectClip keeps a
 * shared reference to it, builds the movie and mask paths from its identifier, file names and
 * extension, and passes on its name and pack name.
 */
#pragma once
// A video effect of an effect pack: its movie, optional alpha-mask movie and blending.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "foundation/KeyedArchive.hpp"
#include "model/MNTBaseObject.hpp"
#include "foundation/Color.hpp"
#include "model/MNTProperty.hpp"

// How an effect is combined with the frame; 5 blends through the effect's mask movie.
enum MNTVideoEffectBlendMode : int32_t {
    // The blendMode property is a plain int32_t, so it can hold a number outside this list, and
    // code that switches on it needs a default case.
    MNTVideoEffectBlendModeNone = 0,
    MNTVideoEffectBlendModeScreen = 1,
    MNTVideoEffectBlendModeOverlay = 2,
    // The mode that the chromaKey properties below belong to.
    MNTVideoEffectBlendModeChromaKey = 3,
    MNTVideoEffectBlendModeMultiply = 4,
    MNTVideoEffectBlendModeAlphaBlend = 5,
};

// The movie and its mask share one folder and one extension: identifier "a1", file name "rain" and
// extension "mp4" lead to VideoEffects/a1/rain.mp4, and the mask differs only in its file name.
class MNTVideoEffect : public MNTBaseObject, public foundation::Archivable {
    MNT_PROPERTY(bool, isDownloaded, IsDownloaded)
    MNT_PROPERTY(int32_t, blendMode, BlendMode)
    MNT_PROPERTY(int32_t, contentMode, ContentMode)
    MNT_PROPERTY(int32_t, version, Version)
    MNT_PROPERTY(std::string, identifier, Identifier)
    MNT_PROPERTY(std::string, packObjectId, PackObjectId)
    MNT_PROPERTY(std::string, downloadURL, DownloadURL)
    MNT_PROPERTY(std::string, name, Name)
    MNT_PROPERTY(std::string, fileName, FileName)
    MNT_PROPERTY(std::string, maskFileName, MaskFileName)
    MNT_PROPERTY(std::string, fileExtension, FileExtension)
    MNT_PROPERTY(std::string, packName, PackName)
    MNT_PROPERTY(std::optional<foundation::Color>, chromaKeyColorToRemove, ChromaKeyColorToRemove)
    MNT_PROPERTY(double, chromaKeyThreshold, ChromaKeyThreshold)
    MNT_PROPERTY(double, chromaKeySmoothing, ChromaKeySmoothing)
    MNT_PROPERTY(std::string, productID, ProductID)
    MNT_PROPERTY(int64_t, order, Order)

public:
    std::string className() const override { return "MNTVideoEffect"; }
    std::vector<std::string> classHierarchy() const override { return { "MNTVideoEffect", "NSObject" }; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder);
};
