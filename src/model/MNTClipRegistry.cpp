/*
 * Puts the model's archivable classes on the keyed archive's list, pairing each archived class
 * name with a function that rebuilds the object. It has to run before a project is decoded, since
 * the archive finds classes through this list.
 */
#include "model/MNTClipRegistry.hpp"

#include <mutex>

#include "model/MNTArchiving.hpp"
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

void MNTRegisterClipClasses() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until the list is complete, so none goes on
    // with half of it.
    std::call_once(once, [] {
        using foundation::registerArchivableClass;
        // The string is the name stored in archives, as className() gives it for MNTClip. If a C++
        // class is renamed, its old string must stay here or saved projects no longer resolve it.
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
        // Element clips register themselves elsewhere but inside the same once-block, so both
        // groups become available together.
        MNTRegisterElementClipClasses();
    });
}
