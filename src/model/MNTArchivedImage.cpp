/*
 * Turns a picture into archive values and back. Encoding is const, so the PNG bytes it caches on
 * first use sit behind a mutex. Decoding assigns the members only after its checks have passed, so
 * a failed decode leaves the object as it was.
 */
#include "model/MNTArchivedImage.hpp"

void MNTArchivedImage::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    if (!m_image)
        return;
    std::optional<foundation::Data> png;
    {
        std::lock_guard lock(m_mutex);
        if (!m_png) {
            auto bytes = draw::encodePNG(*m_image);
            if (bytes.ok())
                m_png = foundation::Data(bytes->begin(), bytes->end());
        }
        // Copied under the lock so that the archive is written without holding it. After a failed
        // PNG encoding this is none, and the next encode tries again.
        png = m_png;
    }
    coder.encodeData("UIImageData", png);
    coder.encodeDouble("UIScale", m_image->scale());
    coder.encodeInt32("UIImageOrientation", static_cast<int32_t>(m_image->orientation()));
}

void MNTArchivedImage::initWithCoder(foundation::KeyedUnarchiver& coder) {
    auto data = coder.decodeData("UIImageData");
    double scale = coder.decodeDouble("UIScale");
    int32_t orientation = coder.decodeInt32("UIImageOrientation");
    // Tested before the data, so an earlier read error is not replaced by the missing-data one.
    if (coder.hasFailed())
        return;
    if (!data) {
        coder.failWithError(foundation::Error(foundation::kArchiveErrorDomain, foundation::kArchiveReadCorruptError,
                                              "The archived picture has no data"));
        return;
    }
    auto decoded = draw::decodeImage(data->data(), data->size());
    if (!decoded.ok()) {
        coder.failWithError(foundation::Error(foundation::kArchiveErrorDomain, foundation::kArchiveReadCorruptError,
                                              "The archived picture cannot be read")
                                .withUnderlying(decoded.error()));
        return;
    }
    // The negated form also catches NaN, which fails every comparison: NaN, 0 and 16.5 become 1,
    // while 16 is kept.
    if (!(scale > 0 && scale <= 16))
        scale = 1;
    if (orientation < 0 || orientation > 7)
        orientation = 0;
    m_image = (*decoded)->withScale(scale, static_cast<draw::ImageOrientation>(orientation));
    m_png = std::move(data);
}
