/*
 * Describes one colour filter as data: a display name, a filter name and a map of parameters by
 * name, with archiving to store them.
 */
#pragma once
// A colour filter of the filter list: display name, image filter name and fixed parameters.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "foundation/KeyedArchive.hpp"
#include "model/MNTBaseObject.hpp"
#include "foundation/Color.hpp"
#include "model/MNTProperty.hpp"

using MNTFilterValue = std::variant<int64_t, double, foundation::Color>;
using MNTFilterProperties = std::map<std::string, MNTFilterValue>;

class MNTVideoFilter : public MNTBaseObject, public foundation::Archivable {
    // In properties, whole numbers and doubles are separate alternatives: a value stored as
    // int64_t 1 is not found by std::get<double>, which throws, so readers must check the held
    // type.
    MNT_PROPERTY(std::string, name, Name)
    MNT_PROPERTY(std::string, filterName, FilterName)
    MNT_PROPERTY(MNTFilterProperties, properties, Properties)

public:
    std::string className() const override { return "MNTVideoFilter"; }
    std::vector<std::string> classHierarchy() const override { return { "MNTVideoFilter", "MNTBaseObject", "NSObject" }; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder);
};
