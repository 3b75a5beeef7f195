/*
 * Builds an overlay clip on top of a video clip by turning the overlay record into the path of its
 * movie, and archives the record together with the strength.
 */
#include "model/MNTOverlayClip.hpp"

#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "model/MNTConstants.hpp"

std::string MNTOverlayClip::contentMediaPath(const MNTOverlay& overlay) {
    // Identifier and file name come from the backend: they must stay plain file names.
    auto file = overlay.fileName() + "." + overlay.fileExtension();
    // The name is checked with its extension joined on, as it will stand in the path. Identifier
    // "rain" with file "loop.mov" gives Overlays/rain/loop.mov under the content directory; if
    // either part fails, the path is empty.
    if (!foundation::files::isSafeFileName(overlay.identifier()) || !foundation::files::isSafeFileName(file))
        return {};
    return foundation::format("%s/Overlays/%s/%s", MNTConstants::getApplicationContentDirectory().c_str(),
        overlay.identifier().c_str(), file.c_str());
}

MNTOverlayClip::MNTOverlayClip(const std::shared_ptr<MNTOverlay>& overlay, const std::string& projectID)
    : MNTVideoClip(overlay ? contentMediaPath(*overlay) : std::string(), projectID) {
    // A null overlay is accepted: the clip then has an empty media address and no name.
    setOverlay(overlay);
    setStrength(0.5);
}

std::string MNTOverlayClip::name() const {
    // The local shared pointer keeps the record alive even if the clip's overlay is replaced
    // meanwhile.
    auto item = overlay();
    return item ? item->name() : std::string();
}

void MNTOverlayClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTVideoClip::encodeWithCoder(coder);
    coder.encodeObject("overlay", overlay());
    coder.encodeFloat("strength", static_cast<float>(strength()));
}

void MNTOverlayClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTVideoClip::initWithCoder(coder);
    setOverlay(coder.decodeObjectOfClass<MNTOverlay>("overlay"));
    setStrength(coder.decodeFloat("strength"));
}
