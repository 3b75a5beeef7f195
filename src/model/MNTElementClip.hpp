#pragma once
// What texts and pictures laid over the video share: a place, size factor, rotation and opacity
// on the canvas, and an animation at the start and at the end.
#include <string>

#include "foundation/Geometry.hpp"
#include "model/MNTClip.hpp"
#include "model/MNTValue.hpp"

class MNTElementClip : public MNTClip {
public:
    MNTElementClip() = default;
    explicit MNTElementClip(MNTDecoding tag) : MNTClip(tag) {}

    int32_t animateInType() const { return m_animateInType.get(); }
    void setAnimateInType(int32_t value) { m_animateInType.set(value); }
    int32_t animateOutType() const { return m_animateOutType.get(); }
    void setAnimateOutType(int32_t value) { m_animateOutType.set(value); }
    double opacity() const { return m_opacity.get(); }
    void setOpacity(double value) { m_opacity.set(value); }
    double scale() const { return m_scale.get(); }
    void setScale(double value) { m_scale.set(value); }
    double rotationAngle() const { return m_rotationAngle.get(); }  // degrees
    void setRotationAngle(double value) { m_rotationAngle.set(value); }
    foundation::Point position() const { return m_position.get(); }
    void setPosition(const foundation::Point& value) { m_position.set(value); }
    foundation::Time animateInDuration() const { return m_animateInDuration.get(); }
    void setAnimateInDuration(const foundation::Time& value) { m_animateInDuration.set(value); }
    foundation::Time animateOutDuration() const { return m_animateOutDuration.get(); }
    void setAnimateOutDuration(const foundation::Time& value) { m_animateOutDuration.set(value); }

    // Start time + in-animation length; end time - out-animation length.
    foundation::Time animateInEndTime() const;
    foundation::Time animateOutStartTime() const;

    // Stores the duration and limits each animation to half of it.
    void setDuration(const foundation::Time& value) override;

    std::string className() const override { return "MNTElementClip"; }
    std::vector<std::string> classHierarchy() const override {
        return { "MNTElementClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

private:
    MNTAtomic<int32_t> m_animateInType { 0 };
    MNTAtomic<int32_t> m_animateOutType { 0 };
    MNTAtomic<double> m_opacity { 0 };
    MNTAtomic<double> m_scale { 0 };
    MNTAtomic<double> m_rotationAngle { 0 };
    MNTLocked<foundation::Point> m_position;
    MNTLocked<foundation::Time> m_animateInDuration;
    MNTLocked<foundation::Time> m_animateOutDuration;
};

// "{x, y}" as the platform writes a point.
std::string MNTStringFromPoint(const foundation::Point& p);
std::string MNTStringFromSize(const foundation::Size& s);

// Registers the element clip classes and the archived picture with the archive. Safe to call
// more than once.
void MNTRegisterElementClipClasses();
