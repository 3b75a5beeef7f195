/*
 * Turns an address into a flat file name for the preview cache: ZOWCacheFileName joins the digest
 * of the address to a checked extension taken from its path. The other functions cut or replace
 * text around a dot. Nothing here keeps state, so the calls may come in any order. An empty
 * address yields an empty name, which ZOWVideoCache takes as not cacheable.
 */
#include "media/ZOWStringExtras.hpp"

#include <openssl/evp.h>

#include <cctype>
#include <cstring>

#include "foundation/Log.hpp"

std::optional<std::string> ZOWMD5String(const std::string& text) {
    const size_t length = std::strlen(text.c_str());
    if (length == 0)
        return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(text.data(), length, digest, &digestLength, EVP_md5(), nullptr) != 1)
        return std::nullopt;
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The high four bits come first, so the byte 0x4F is written as 4F.
    for (unsigned int k = 0; k < digestLength; ++k) {
        out += kHex[digest[k] >> 4];
        out += kHex[digest[k] & 15];
    }
    return out;
}

std::string ZOWSuffix(const std::string& text) {
    auto dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(dot + 1);
}

std::string ZOWPureStringWithoutSuffix(const std::string& text) {
    auto dot = text.find('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

// Everything from the first dot on is replaced: "a.tar.gz" with "mp4" gives "a.mp4".
std::optional<std::string> ZOWGenerateStringWithSuffix(const std::string& text, const std::string& suffix) {
    if (suffix.empty()) {
        foundation::logMessage("attempt to add blank suffix.");
        return std::nullopt;
    }
    return ZOWPureStringWithoutSuffix(text) + "." + suffix;
}

namespace {

// The extension of the last path component of an absolute address ("" when none fits).
std::string pathExtension(const std::string& url) {
    std::string rest = url;
    // The query and fragment go first, since they may hold slashes and dots that would mislead the
    // searches below.
    if (auto end = rest.find_first_of("?#"); end != std::string::npos)
        rest = rest.substr(0, end);
    if (auto scheme = rest.find("://"); scheme != std::string::npos) {
        auto path = rest.find('/', scheme + 3);
        // Without a path nothing is left, so the dots of the host cannot pass for an extension.
        rest = path == std::string::npos ? std::string() : rest.substr(path);
    }
    auto slash = rest.rfind('/');
    std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
    auto dot = last.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = last.substr(dot + 1);
    if (ext.empty() || ext.size() > 10)
        return {};
    // unsigned char keeps bytes above 127 within the range std::isalnum accepts.
    for (unsigned char c : ext)
        if (!std::isalnum(c))
            return {};
    return ext;
}

}  // namespace

std::string ZOWCacheFileName(const std::string& urlText) {
    auto digits = ZOWMD5String(urlText);
    if (!digits)
        return {};
    std::string ext = pathExtension(urlText);
    return ext.empty() ? *digits : *digits + "." + ext;
}
