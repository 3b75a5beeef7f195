/*
 * Connects the project model to the engine by registering the composition builder, the compositors
 * and the file operations.
 */
#include "engine/MNTEngine.hpp"

#include "engine/MNTCompositionBuilder.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "engine/MNTVideoProjectCustomCompositor.hpp"
#include "model/MNTAssetClip.hpp"
#include "model/MNTVideoProject.hpp"

namespace {

void installFileOperations() {
    MNTAssetClip::setTrimHandler([](const std::shared_ptr<av::Asset>& asset, const std::string& path, const foundation::Time& start,
                                    const foundation::Time& end, MNTPrepareCompletion completion) {
        // The trimmer reports a string and an error, but the model's completion takes the error
        // alone, so the string is dropped here. An empty completion is skipped.
        MNTVideoHandler::trimAsset(asset, path, start, end,
                                   [completion](const std::optional<std::string>&, const std::optional<foundation::Error>& error) {
                                       if (completion)
                                           completion(error);
                                   });
    });
    // This is a copy: hooks already set are carried along, and the new one takes effect only
    // through setEngine.
    auto engine = MNTVideoProject::engine();
    engine.imageOfAsset = [](const std::shared_ptr<av::Asset>& asset, const foundation::Time& time, const foundation::Size& size) {
        return MNTVideoHandler::getUIImageOfVideoAsset(asset, time, size);
    };
    MNTVideoProject::setEngine(engine);
}

}  // namespace

void MNTInstallEngine() {
    MNTInstallCompositionBuilder();
    MNTInstallCompositors();
    installFileOperations();
}
