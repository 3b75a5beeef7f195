#pragma once
// A transition kind: its name (which picks how the compositor draws it), icon and placement rule.
#include <string>
#include <utility>

#include "foundation/KeyedArchive.hpp"
#include "model/MNTBaseObject.hpp"
#include "model/MNTProperty.hpp"

class MNTTransition : public MNTBaseObject, public foundation::Archivable {
    MNT_PROPERTY(bool, needsToBeBetweenTwoVideoClips, NeedsToBeBetweenTwoVideoClips)
    MNT_PROPERTY(std::string, name, Name)
    MNT_PROPERTY(std::string, imageName, ImageName)

public:
    std::string className() const override { return "MNTTransition"; }
    std::vector<std::string> classHierarchy() const override { return { "MNTTransition", "MNTBaseObject", "NSObject" }; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder);
};
