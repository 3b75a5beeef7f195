/*
 * Shows the editor for one project and cleans up when the user leaves it. viewDidLoad prepares the
 * editor with this object as its delegate, the first appearance presents it, and the editor's
 * callback removes an empty project, releases the editor and posts the finished callback.
 */
#include "app/MNTProjectGalleryStandIn.hpp"

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"

MNTProjectGalleryStandIn::MNTProjectGalleryStandIn(std::shared_ptr<MNTVideoProject> project, std::function<void()> finished)
    : m_project(std::move(project)), m_finished(std::move(finished)) {}

void MNTProjectGalleryStandIn::viewDidLoad() {
    view()->setBackgroundColor(ui::rgba(9 / 255.0, 18 / 255.0, 39 / 255.0, 1));
    m_editor = MNTVideoProjectEditViewController::initWithVideoProject(m_project);
    m_editor->setDelegate(std::static_pointer_cast<MNTProjectGalleryStandIn>(shared_from_this()));
}

void MNTProjectGalleryStandIn::viewDidAppear(bool animated) {
    // This screen can appear again when the editor goes away; the flag keeps it from presenting a
    // second time.
    if (m_presented)
        return;
    m_presented = true;
    presentViewController(m_editor, false);
}

bool MNTProjectGalleryStandIn::leaveEditor() {
    if (!m_editor || presentedViewController() != m_editor)
        return false;
    // Leaving goes through the editor's own back button, so the clean-up still happens in the
    // delegate callback below.
    m_editor->backButtonTapped();
    return true;
}

void MNTProjectGalleryStandIn::videoEditViewControllerCancelledWithVideoProject(MNTVideoProjectEditViewController&,
                                                                                const std::shared_ptr<MNTVideoProject>& project) {
    // A project without a video clip is not kept, as the gallery does. Its save completed before
    // the editor left, so nothing writes into the folder afterwards.
    if (project && project->videoClips().empty()) {
        auto folder = foundation::files::parentPath(MNTVideoProjectHandler::projectFilePath(project->projectID()));
        if (auto removed = foundation::files::removeItem(folder); !removed.ok())
            foundation::logMessage("the empty project's folder cannot be removed: " + removed.error().message);
    }
    // From here on leaveEditor answers false.
    m_editor.reset();
    if (auto finished = std::move(m_finished))
        foundation::dispatch::asyncMain(std::move(finished));
}
