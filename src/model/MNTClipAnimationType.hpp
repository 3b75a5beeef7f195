#pragma once
// An entry of the in and out animation list; element clips store only its code.
#include <cstdint>
#include <string>
#include <utility>

#include "model/MNTProperty.hpp"

enum MNTClipAnimation : int32_t {
    MNTClipAnimationNone = 0,
    MNTClipAnimationFade = 1,
    MNTClipAnimationScaleUp = 2,
    MNTClipAnimationScaleDown = 3,
    MNTClipAnimationSlideLeft = 4,
    MNTClipAnimationSlideRight = 5,
    MNTClipAnimationSlideUp = 6,
    MNTClipAnimationSlideDown = 7,
};

class MNTClipAnimationType {
    MNT_PROPERTY(std::string, name, Name)
    MNT_PROPERTY(std::string, imageName, ImageName)
    MNT_PROPERTY(int32_t, animation, Animation)
};
