#pragma once
// A picture as an archived object: the platform's image class ("UIImage") with its pixels as PNG
// data ("UIImageData"), its scale ("UIScale") and its orientation code ("UIImageOrientation").
// The PNG bytes are made once (or kept as read), so an unchanged picture archives to the same bytes.
#include <mutex>
#include <optional>

#include "draw/Image.hpp"
#include "foundation/KeyedArchive.hpp"

class MNTArchivedImage : public foundation::Archivable {
public:
    MNTArchivedImage() = default;
    explicit MNTArchivedImage(draw::ImagePtr image) : m_image(std::move(image)) {}

    const draw::ImagePtr& image() const { return m_image; }

    std::string className() const override { return "UIImage"; }
    std::vector<std::string> classHierarchy() const override { return { "UIImage", "NSObject" }; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    // A missing, broken or oversized picture fails the decode.
    void initWithCoder(foundation::KeyedUnarchiver& coder);

private:
    draw::ImagePtr m_image;
    mutable std::mutex m_mutex;
    mutable std::optional<foundation::Data> m_png;
};
