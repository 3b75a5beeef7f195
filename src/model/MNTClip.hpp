#pragma once
// A piece of a project's timeline: identity, project, place on the timeline and type code.
#include <cstdint>
#include <string>

#include "foundation/KeyedArchive.hpp"
#include "foundation/Time.hpp"
#include "model/MNTBaseObject.hpp"
#include "model/MNTValue.hpp"

// Type codes of the clip classes (a class reports its own code through type()).
enum MNTClipType : int32_t {
    MNTClipTypeNone = 0,        // base classes, element clips and the project filter
    MNTClipTypeVideo = 1,       // main track
    MNTClipTypeVideoEffect = 2, // video effects and the overlay
    MNTClipTypeSound = 3,
    MNTClipTypeMusic = 4,
    MNTClipTypeText = 5,
    MNTClipTypeImage = 6,
    MNTClipTypeTransition = 7,
    MNTClipTypeVoice = 8,
};

class MNTClip : public MNTBaseObject, public foundation::Archivable {
public:
    // A new clip with a fresh identifier ("<10 letters or digits>-<unique string>").
    MNTClip();
    explicit MNTClip(MNTDecoding) {}

    virtual int32_t type() const { return MNTClipTypeNone; }

    std::string clipID() const { return m_clipID.get(); }
    void setClipID(std::string value) { m_clipID.set(std::move(value)); }
    std::string projectID() const { return m_projectID.get(); }
    void setProjectID(std::string value) { m_projectID.set(std::move(value)); }
    foundation::Time startTime() const { return m_startTime.get(); }
    void setStartTime(const foundation::Time& value) { m_startTime.set(value); }

    // The clip's length on the timeline; media clips derive it from their trim range and speed.
    virtual foundation::Time duration() const { return m_duration.get(); }
    // Stores the base field (a media clip's derived duration does not read it).
    virtual void setDuration(const foundation::Time& value) { m_duration.set(value); }
    // The stored field, whatever duration() derives; it is what the archive holds.
    foundation::Time storedDuration() const { return m_duration.get(); }
    // startTime() + duration(), through the getters.
    foundation::Time endTime() const;

    virtual std::string description() const;

    // Archived form: "ProjectID", "clipID", "startTime", "duration" (the stored field). Each
    // subclass writes and reads its base class's keys first, then its own.
    std::string className() const override { return "MNTClip"; }
    std::vector<std::string> classHierarchy() const override { return { "MNTClip", "MNTBaseObject", "NSObject" }; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    // Fills an object made with MNTDecoding from the archive's keys.
    virtual void initWithCoder(foundation::KeyedUnarchiver& coder);

    // A fresh clip identifier.
    static std::string makeClipID();

private:
    MNTLocked<std::string> m_clipID;
    MNTLocked<std::string> m_projectID;
    MNTLocked<foundation::Time> m_startTime;
    MNTLocked<foundation::Time> m_duration;
};
