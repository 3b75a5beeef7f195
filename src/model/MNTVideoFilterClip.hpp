/*
 * Holds one shared filter reference and its strength as two separate fields, and archives both on
 * top of the base clip's data. Setting both takes two calls, so a reader on another thread may see
 * the new filter with the old strength.
 */
#pragma once
// The one colour filter applied to the whole project, with its strength.
#include <memory>

#include "model/MNTClip.hpp"
#include "model/MNTVideoFilter.hpp"

class MNTVideoFilterClip : public MNTClip {
public:
    MNTVideoFilterClip() = default;
    explicit MNTVideoFilterClip(MNTDecoding tag) : MNTClip(tag) {}

    std::shared_ptr<MNTVideoFilter> videoFilter() const { return m_videoFilter.get(); }
    void setVideoFilter(std::shared_ptr<MNTVideoFilter> value) { m_videoFilter.set(std::move(value)); }
    double strength() const { return m_strength.get(); }
    void setStrength(double value) { m_strength.set(value); }

    std::string className() const override { return "MNTVideoFilterClip"; }
    // Listed from this class up to the root, starting with the name that className() gives.
    std::vector<std::string> classHierarchy() const override {
        return { "MNTVideoFilterClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

private:
    MNTLocked<std::shared_ptr<MNTVideoFilter>> m_videoFilter;
    MNTAtomic<double> m_strength { 0 };
};
