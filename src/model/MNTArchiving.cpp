#include "model/MNTArchiving.hpp"

#include <mutex>

#include "model/MNTAssetClip.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTClip.hpp"
#include "model/MNTElementClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilter.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVoiceClip.hpp"

namespace mntarchive {

namespace {
// The number under key, or none when absent (after failing the decode on another kind).
std::optional<foundation::ArchiveValue> number(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = coder.decodeValue(key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isNumber()) {
        coder.failWrongKind(key);
        return std::nullopt;
    }
    return value;
}
}  // namespace

bool decodeBoolNumber(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = number(coder, key);
    return value ? value->boolValue() : false;
}

int32_t decodeInt32Number(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = number(coder, key);
    return value ? static_cast<int32_t>(value->integerValue()) : 0;
}

double decodeFloatNumber(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = number(coder, key);
    return value ? static_cast<double>(static_cast<float>(value->realValue())) : 0.0;
}

double decodeDoubleNumber(foundation::KeyedUnarchiver& coder, const std::string& key) {
    auto value = number(coder, key);
    return value ? value->realValue() : 0.0;
}

std::string decodeString(foundation::KeyedUnarchiver& coder, const std::string& key) {
    return coder.decodeString(key).value_or(std::string());
}

}  // namespace mntarchive

void MNTRegisterClipClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        using foundation::registerArchivableClass;
        registerArchivableClass("MNTClip", mntarchive::decode<MNTClip>);
        registerArchivableClass("MNTAssetClip", mntarchive::decode<MNTAssetClip>);
        registerArchivableClass("MNTVideoClip", mntarchive::decode<MNTVideoClip>);
        registerArchivableClass("MNTVideoEffectClip", mntarchive::decode<MNTVideoEffectClip>);
        registerArchivableClass("MNTOverlayClip", mntarchive::decode<MNTOverlayClip>);
        registerArchivableClass("MNTSoundClip", mntarchive::decode<MNTSoundClip>);
        registerArchivableClass("MNTMusicClip", mntarchive::decode<MNTMusicClip>);
        registerArchivableClass("MNTVoiceClip", mntarchive::decode<MNTVoiceClip>);
        registerArchivableClass("MNTTransitionClip", mntarchive::decode<MNTTransitionClip>);
        registerArchivableClass("MNTVideoFilterClip", mntarchive::decode<MNTVideoFilterClip>);
        registerArchivableClass("MNTVideoFilter", mntarchive::decode<MNTVideoFilter>);
        registerArchivableClass("MNTCanvasRatio", mntarchive::decode<MNTCanvasRatio>);
        registerArchivableClass("MNTOverlay", mntarchive::decode<MNTOverlay>);
        registerArchivableClass("MNTVideoEffect", mntarchive::decode<MNTVideoEffect>);
        registerArchivableClass("MNTTransition", mntarchive::decode<MNTTransition>);
        MNTRegisterElementClipClasses();
    });
}
