/*
 * Gives a clip its identity, derives its end time and moves its base fields in and out of a keyed
 * archive. A new clip makes its own identifier, while a decoded one starts blank and takes its
 * identifier from initWithCoder. The identifiers later become folder and file names, so decoding
 * checks them before it reads the times.
 */
#include "model/MNTClip.hpp"

#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Identifiers.hpp"
#include "model/MNTArchiving.hpp"

MNTClip::MNTClip() : m_clipID(makeClipID()) {}

std::string MNTClip::makeClipID() {
    return foundation::format("%s-%s", foundation::randomAlphanumericString(10).c_str(),
        foundation::globallyUniqueString().c_str());
}

foundation::Time MNTClip::endTime() const {
    // Uses the virtual duration(), so a subclass that derives its length gets a matching end:
    // start 2 s and derived length 3 s give 5 s.
    return foundation::add(startTime(), duration());
}

std::string MNTClip::description() const {
    return foundation::format("ID: %s - \nStart Time:%f \nDuration:%f \nEndTime: %f", clipID().c_str(),
        startTime().seconds(), duration().seconds(), endTime().seconds());
}

void MNTClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString("ProjectID", mntarchive::stringOrNone(projectID()));
    coder.encodeString("clipID", mntarchive::stringOrNone(clipID()));
    coder.encodeTime("startTime", startTime());
    // Writes the stored field and not duration(), which a subclass may derive.
    coder.encodeTime("duration", storedDuration());
}

void MNTClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    setProjectID(mntarchive::decodeString(coder, "ProjectID"));
    setClipID(mntarchive::decodeString(coder, "clipID"));
    // Both name folders and files of the project: a file whose identifiers could reach outside
    // them is refused as a whole.
    for (const auto& [key, value] : { std::pair { "ProjectID", projectID() }, std::pair { "clipID", clipID() } }) {
        // An empty identifier passes this check.
        if (!value.empty() && !foundation::files::isSafeFileName(value)) {
            coder.failWithError(foundation::Error(foundation::kArchiveErrorDomain, foundation::kArchiveReadCorruptError,
                foundation::format("The archived %s is not a safe file name", key)));
            return;
        }
    }
    setStartTime(coder.decodeTime("startTime"));
    // The qualified call skips subclass overrides, so the base field gets exactly the archived
    // value.
    MNTClip::setDuration(coder.decodeTime("duration"));
}
