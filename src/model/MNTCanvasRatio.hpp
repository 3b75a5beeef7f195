#pragma once
// A canvas ratio of the ratio picker: label, icon and units (width units, then height units).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KeyedArchive.hpp"
#include "model/MNTBaseObject.hpp"
#include "model/MNTProperty.hpp"

namespace draw {
class Image;
}
class MNTArchivedImage;

class MNTCanvasRatio : public MNTBaseObject, public foundation::Archivable {
    MNT_PROPERTY(std::string, name, Name)
    MNT_PROPERTY(std::vector<double>, ratioUnitsArray, RatioUnitsArray)

public:
    std::shared_ptr<const draw::Image> image() const;
    void setImage(std::shared_ptr<const draw::Image> image);

    std::string className() const override { return "MNTCanvasRatio"; }
    std::vector<std::string> classHierarchy() const override { return { "MNTCanvasRatio", "NSObject" }; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder);

private:
    // The icon as the archive stores it, so its PNG bytes are made once.
    std::shared_ptr<const MNTArchivedImage> m_image;
};
