#pragma once
// What `montaro` opens at start until the gallery stands in front of the editor: the project
// named on the command line, a new one of a given ratio, or the newest stored project (a new
// 16:9 one when there is none); movies named by --add are appended to its main track as copies.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"

class MNTVideoProject;

struct MNTEditorLaunchOptions {
    std::optional<std::string> newProjectRatio;  // "16:9", "1:1" or "9:16"
    std::optional<std::string> projectID;
    std::vector<std::string> addFiles;
};

struct MNTEditorLaunchResult {
    std::shared_ptr<MNTVideoProject> project;
    // One line per file that could not be added, shown to the user.
    std::vector<std::string> addErrors;
};

class MNTEditorLaunch {
public:
    // The project to open, prepared, with the files added and saved; an error when the named
    // project or ratio does not exist or no project can be made. Pumps the main loop while the
    // project prepares and the files are added. screenSize is the screen's size in points.
    static foundation::Result<MNTEditorLaunchResult> openProject(const MNTEditorLaunchOptions& options, const foundation::Size& screenSize);
    // A new project of that ratio, made as the gallery makes it (player area: screen width by
    // screen height - 320); an error for a ratio that is not one of the built-in ones.
    static foundation::Result<std::shared_ptr<MNTVideoProject>> newProject(const std::string& ratioName, const foundation::Size& screenSize);
};
