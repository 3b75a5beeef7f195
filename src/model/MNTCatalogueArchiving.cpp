// Archived forms of the catalogue items that clips and projects refer to.
#include "draw/Image.hpp"
#include "model/MNTArchivedImage.hpp"
#include "model/MNTArchiving.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoFilter.hpp"

using mntarchive::stringOrNone;

// Both names are written, though initWithCoder needs just "filterName" to find the built-in entry;
// "name" keeps the label.
void MNTVideoFilter::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString("filterName", stringOrNone(filterName()));
    coder.encodeString("name", stringOrNone(name()));
}

// The filter name has to be set before the lookup below, which uses it as its key. When no
// built-in filter has that name, the properties are left as they were and the decode still
// succeeds.
void MNTVideoFilter::initWithCoder(foundation::KeyedUnarchiver& coder) {
    setFilterName(mntarchive::decodeString(coder, "filterName"));
    setName(mntarchive::decodeString(coder, "name"));
    // Parameters are not archived; the built-in entry of the same filter gives them back, so a
    // reopened project looks as it did when saved.
    if (auto builtIn = MNTContentManager::getFilterWithFilterName(filterName()))
        setProperties(builtIn->properties());
}

std::shared_ptr<const draw::Image> MNTCanvasRatio::image() const {
    return m_image ? m_image->image() : nullptr;
}

void MNTCanvasRatio::setImage(std::shared_ptr<const draw::Image> image) {
    // A null image clears the wrapper instead of wrapping nothing, so image() then gives null and
    // encodeWithCoder passes a null object.
    m_image = image ? std::make_shared<MNTArchivedImage>(std::move(image)) : nullptr;
}

void MNTCanvasRatio::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString("name", stringOrNone(name()));
    coder.encodeObject("image", m_image);
    // The units go out as reals in their order, width first: { 16, 9 } becomes the list 16.0, 9.0.
    // An empty array is written as an empty list.
    foundation::ArchiveValue::List units;
    for (double unit : ratioUnitsArray())
        units.push_back(foundation::ArchiveValue::real(unit));
    coder.encodeValue("ratioUnitsArray", foundation::ArchiveValue::list(std::move(units)));
}

void MNTCanvasRatio::initWithCoder(foundation::KeyedUnarchiver& coder) {
    setName(mntarchive::decodeString(coder, "name"));
    m_image = coder.decodeObjectOfClass<MNTArchivedImage>("image");
    std::vector<double> units;
    auto value = coder.decodeValue("ratioUnitsArray");
    // A null value is accepted and gives an empty array, which unitsOf in MNTConstants.cpp treats
    // as a 1:1 ratio.
    if (!value.isNull()) {
        const auto* list = value.listValue();
        // A value of another kind is reported on the coder. The return leaves the ratio units
        // untouched, but the name and image read above are already set.
        if (!list) {
            coder.failWrongKind("ratioUnitsArray");
            return;
        }
        for (const auto& unit : *list) {
            // One element that is not a number refuses the whole list. The units gather in a local
            // vector, so for a list of 16 and a string the 16 is dropped and no half-read ratio
            // reaches the object.
            if (!unit.isNumber()) {
                coder.failWrongKind("ratioUnitsArray");
                return;
            }
            units.push_back(unit.realValue());
        }
    }
    setRatioUnitsArray(std::move(units));
}

void MNTOverlay::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString("identifier", stringOrNone(identifier()));
    coder.encodeString("name", stringOrNone(name()));
    coder.encodeString("imageName", stringOrNone(imageName()));
    coder.encodeString("fileName", stringOrNone(fileName()));
    coder.encodeString("fileExtension", stringOrNone(fileExtension()));
    // Written with encodeInt32 and read with decodeInt32; MNTVideoEffect stores its blend mode
    // through the number calls and under another key, so the two forms are not interchangeable.
    coder.encodeInt32("blendMode", blendMode());
}

void MNTOverlay::initWithCoder(foundation::KeyedUnarchiver& coder) {
    setIdentifier(mntarchive::decodeString(coder, "identifier"));
    setName(mntarchive::decodeString(coder, "name"));
    setImageName(mntarchive::decodeString(coder, "imageName"));
    setFileName(mntarchive::decodeString(coder, "fileName"));
    setFileExtension(mntarchive::decodeString(coder, "fileExtension"));
    setBlendMode(coder.decodeInt32("blendMode"));
}

void MNTVideoEffect::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString("name", stringOrNone(name()));
    // The key is spelled "packname", unlike the property. initWithCoder reads the same spelling,
    // and changing it would lose the pack name of projects already saved.
    coder.encodeString("packname", stringOrNone(packName()));
    coder.encodeColor("chromaKeyColorToRemove", chromaKeyColorToRemove());
    coder.encodeRealNumber("chromaKeyThreshold", mntarchive::asReadBack(chromaKeyThreshold()));
    coder.encodeRealNumber("chromaKeySmoothing", mntarchive::asReadBack(chromaKeySmoothing()));
    // The blend mode is stored under "blendType"; prepareAssetWithCompletionBlock of the effect
    // clip compares the restored value with the alpha blend mode to decide whether a mask movie is
    // opened.
    coder.encodeIntegerNumber("blendType", blendMode());
}

void MNTVideoEffect::initWithCoder(foundation::KeyedUnarchiver& coder) {
    setName(mntarchive::decodeString(coder, "name"));
    setPackName(mntarchive::decodeString(coder, "packname"));
    setChromaKeyColorToRemove(coder.decodeColor("chromaKeyColorToRemove"));
    setChromaKeyThreshold(mntarchive::decodeFloatNumber(coder, "chromaKeyThreshold"));
    setChromaKeySmoothing(mntarchive::decodeFloatNumber(coder, "chromaKeySmoothing"));
    setBlendMode(mntarchive::decodeInt32Number(coder, "blendType"));
}

void MNTTransition::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString("name", stringOrNone(name()));
    coder.encodeString("imageName", stringOrNone(imageName()));
    coder.encodeBool("needsToBeBetweenTwoVideoClips", needsToBeBetweenTwoVideoClips());
}

void MNTTransition::initWithCoder(foundation::KeyedUnarchiver& coder) {
    setName(mntarchive::decodeString(coder, "name"));
    setImageName(mntarchive::decodeString(coder, "imageName"));
    setNeedsToBeBetweenTwoVideoClips(coder.decodeBool("needsToBeBetweenTwoVideoClips"));
}
