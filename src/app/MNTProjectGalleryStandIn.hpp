#pragma once
// Stands where the project gallery will stand: presents the editor on one project and, when the
// user leaves it, deletes the project when it holds no video clip and reports that it is done.
#include <functional>
#include <memory>

#include "app/MNTVideoProjectEditViewController.hpp"
#include "ui/ViewController.hpp"

class MNTProjectGalleryStandIn : public ui::ViewController, public MNTVideoProjectEditViewControllerDelegate {
public:
    // finished runs once the editor was left and the project's saves have landed.
    MNTProjectGalleryStandIn(std::shared_ptr<MNTVideoProject> project, std::function<void()> finished);

    const std::shared_ptr<MNTVideoProjectEditViewController>& editor() const { return m_editor; }
    // Leaves the editor as its back button does (the window's close button); false when no
    // editor is up to leave.
    bool leaveEditor();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void videoEditViewControllerCancelledWithVideoProject(MNTVideoProjectEditViewController& editor,
                                                          const std::shared_ptr<MNTVideoProject>& project) override;

private:
    std::shared_ptr<MNTVideoProject> m_project;
    std::function<void()> m_finished;
    std::shared_ptr<MNTVideoProjectEditViewController> m_editor;
    bool m_presented { false };
};
