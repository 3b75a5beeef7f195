/*
 * Holds font names and a listing size that starts at 24, behind generated getters and setters
 * without any locking.
 */
#pragma once
// An entry of the text font list.
#include <string>
#include <utility>

#include "model/MNTBaseObject.hpp"
#include "model/MNTProperty.hpp"

class MNTFont : public MNTBaseObject {
    MNT_PROPERTY(std::string, name, Name)
    MNT_PROPERTY(std::string, postScriptName, PostScriptName)
    MNT_PROPERTY(std::string, packName, PackName)
    MNT_PROPERTY_DEFAULT(double, listingSize, ListingSize, 24)
};
