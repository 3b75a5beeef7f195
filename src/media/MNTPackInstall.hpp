#pragma once
// Installing a downloaded content pack: download the archive, unpack it into a staging folder,
// check what must be there, swap the staging folder in for the earlier install, record the
// version and delete the archive. A failure at any step keeps the earlier install and version.
#include <functional>
#include <optional>
#include <string>

#include "foundation/Error.hpp"
#include "model/MNTContentManager.hpp"

struct MNTPackInstallRequest {
    std::string kind;           // "VideoEffects" or "Overlays": names the download and install folders
    std::string identifier;     // one safe file name
    std::string downloadURL;
    std::string versionKey;     // user-defaults key that receives the version
    int32_t version { 0 };
    // Checks the unpacked staging folder, on a worker; an error fails the install.
    std::function<std::optional<foundation::Error>(const std::string& stagingFolder)> verify;
};

using MNTPackProgress = MNTDownloadProgress;
using MNTPackCompletion = MNTDownloadCompletion;

// Main thread. Progress (whole percents, rising, 100 only on success) and completion on main.
// A second install of one identifier cancels the first; cancelPackInstall stops the latest of
// the kind.
void startPackInstall(MNTPackInstallRequest request, MNTPackProgress progress, MNTPackCompletion completion);
void cancelPackInstall(const std::string& kind);

// "Error occured please download again".
foundation::Error packInstallError();
// Where an identifier's archive goes and where it is installed.
std::string packArchivePath(const std::string& kind, const std::string& identifier);
std::string packInstallFolder(const std::string& kind, const std::string& identifier);
