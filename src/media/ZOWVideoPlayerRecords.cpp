/*
 * Adds and strips the custom prefix on an address's scheme, and builds the player's record, which
 * keeps the plain and the prefixed address side by side.
 */
#include "media/ZOWVideoPlayerRecords.hpp"

namespace {

// The scheme of an absolute address: letters first, then letters, digits, "+", "-", ".".
std::optional<size_t> schemeEnd(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    for (size_t k = 0; k < colon; ++k) {
        unsigned char c = url[k];
        bool ok = std::isalpha(c) || (k > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return std::nullopt;
    }
    return colon;
}

}  // namespace

std::optional<std::string> ZOWSchemedURL::getSchemedURLWithOriginalURL(const std::optional<std::string>& url, const std::string& scheme) {
    if (!url)
        return std::nullopt;
    if (!schemeEnd(*url))
        return std::nullopt;
    return scheme + *url;
}

std::optional<std::string> ZOWSchemedURL::getOriginalURLWithSchemedURL(const std::optional<std::string>& url, const std::string& scheme) {
    if (!url)
        return std::nullopt;
    auto end = schemeEnd(*url);
    if (!end || scheme.empty())
        return url;
    std::string head = url->substr(0, *end);
    // The search starts again from the front after each cut, so "ZOWZOWhttps" becomes "https". The
    // path is left alone, and an empty prefix, which find would match without end, has already
    // returned above.
    for (size_t at; (at = head.find(scheme)) != std::string::npos;)
        head.erase(at, scheme.size());
    return head + url->substr(*end);
}

std::shared_ptr<ZOWVideoPlayerItemObject> ZOWVideoPlayerItemObject::playerItemWithVideoURL(const std::string& url) {
    auto item = std::make_shared<ZOWVideoPlayerItemObject>();
    item->originalVideoURL = url;
    // An address without a scheme gets no prefix, so both fields of the record then hold the same
    // text.
    item->schemedVideoURL = std::make_shared<const std::string>(ZOWSchemedURL::getSchemedURLWithOriginalURL(url, kZOWCustomScheme).value_or(url));
    return item;
}
