#pragma once
// The picker a new project starts with, until the media import screen takes its place: the movies
// of the user's videos folder, chosen by a tap, appended to the project as copies by NEXT. CANCEL
// (or NEXT with nothing chosen) adds nothing.
#include <memory>
#include <string>
#include <vector>

#include "editor/MNTBaseViewController.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"

class MNTVideoProject;
class MNTNewProjectPickerStandIn;

class MNTNewProjectPickerDelegate {
public:
    virtual ~MNTNewProjectPickerDelegate() = default;
    virtual void newProjectPickerFinished(MNTNewProjectPickerStandIn& picker) {}
    virtual void newProjectPickerCancelled(MNTNewProjectPickerStandIn& picker) {}
};

class MNTNewProjectPickerStandIn : public MNTBaseViewController {
public:
    // project may be none (its creation failed): NEXT then only reports.
    explicit MNTNewProjectPickerStandIn(std::shared_ptr<MNTVideoProject> project);

    void setDelegate(const std::shared_ptr<MNTNewProjectPickerDelegate>& d) { m_delegate = d; }
    // The movies offered, sorted by name (files of the videos folder and of its folders).
    const std::vector<std::string>& movies() const { return m_movies; }
    const std::vector<std::string>& chosen() const { return m_chosen; }
    // Lines of the files that could not be added by the last NEXT.
    const std::vector<std::string>& addErrors() const { return m_addErrors; }
    void toggleMovie(size_t index);
    void nextTapped();
    void cancelTapped();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void dismissViewController() override { cancelTapped(); }

    // The folder offered (tests; empty: the photo library's videos folder).
    static void setVideosFolderForTesting(std::string folder);
    // The movies of a folder and of its folders one level down, sorted.
    static std::vector<std::string> moviesInFolder(const std::string& folder);

private:
    void addNext(size_t index);
    void refreshRows();

    std::shared_ptr<MNTVideoProject> m_project;
    std::weak_ptr<MNTNewProjectPickerDelegate> m_delegate;
    std::vector<std::string> m_movies;
    std::vector<std::string> m_chosen;
    std::vector<std::string> m_addErrors;
    std::vector<std::shared_ptr<ui::Button>> m_rows;
    std::shared_ptr<ui::Label> m_title, m_empty;
    std::shared_ptr<ui::ScrollView> m_list;
    std::shared_ptr<ui::Button> m_next, m_cancel;
    bool m_busy { false };
};
