#pragma once
// The project gallery: the stored projects newest first, a start panel whose three buttons make a
// project on a canvas ratio, and per project EDIT, CLONE, DELETE and SHARE; a double tap on the
// upper half of a cell renames it. Every appearance empties the export folder and shows the terms
// notice when a newer statement than the accepted one is published.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/MNTAssetPickerController.hpp"
#include "app/MNTVideoProjectCollectionViewCell.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "ui/AlertController.hpp"
#include "ui/CollectionView.hpp"
#include "ui/GestureRecognizer.hpp"

class MNTCanvasRatio;
class MNTVideoProject;

class MNTProjectsViewController : public MNTBaseViewController,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate,
                                  public MNTVideoProjectCollectionViewCellDelegate,
                                  public MNTVideoProjectEditViewControllerDelegate,
                                  public MNTAssetPickerControllerDelegate {
public:
    static constexpr const char* kTermsAcceptedVersionKey = "TermsAndPrivacyAcceptedVersion";

    MNTProjectsViewController();

    const std::vector<std::shared_ptr<MNTVideoProject>>& projects() const { return m_projects; }
    const std::vector<std::shared_ptr<MNTCanvasRatio>>& ratiosArray() const { return m_ratios; }
    std::shared_ptr<MNTCanvasRatio> selectedCanvasRatio() const { return m_selectedCanvasRatio; }
    std::shared_ptr<MNTVideoProject> createdProject() const { return m_createdProject; }
    int32_t latestPrivacyPolicyAndToUVersion() const { return m_latestVersion; }
    double collectionViewCellWidth() const { return m_cellWidth; }
    double collectionViewCellHeight() const { return m_cellHeight; }
    bool startUpAnimationsShown() const { return m_startUpAnimationsShown; }
    std::shared_ptr<MNTCustomTransitioningDelegate> customTransitionDelegate() const { return m_transition; }

    ui::CollectionView* collectionView() const { return m_collectionView.get(); }
    ui::View* logoView() const { return m_logo.get(); }
    ui::Label* logoTitleLabel() const { return m_logoTitle.get(); }
    ui::Label* selectProjectLabel() const { return m_selectLabel.get(); }
    ui::View* startPanel() const { return m_startPanel.get(); }
    ui::View* bottomNotificationView() const { return m_notice.get(); }
    ui::Button* ratioButton(int tag) const { return tag >= 0 && tag < 3 ? m_ratioButtons[tag].get() : nullptr; }
    bool isBottomNotificationVisible() const { return m_noticeVisible; }
    bool isLogoUp() const { return m_logoUp; }
    // The editor shown now, if any.
    std::shared_ptr<MNTVideoProjectEditViewController> editor() const { return m_editor; }
    // The rename dialog while it is up.
    std::shared_ptr<ui::AlertController> renameAlert() const { return m_renameAlert.lock(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) override;
    bool canBecomeFirstResponder() const { return true; }

    void refreshTable();
    void ratioButtonTapped(int tag);
    void infoButtonTapped();
    void faqButtonTapped();
    void tappedBottomNotificationDetailButton();
    void tappedBottomNotificationAcceptButton();
    // The double tap at a point of the list's view.
    void didDoubleTapCollectionView(const ui::Point& pointInList);
    void toggleBottomNotificationviewVisible(bool visible, bool animated);
    void storeLatestPrivacyPolicyAndTouAcceptVersionToKeychain();
    ui::Size calculatePortraitViewSize() const;
    void calculateCollectionViewCellSize();
    void animateLogoUp();
    void animateLogoDown();
    // The rename rule: the edit lies inside the text and leaves at most 15 UTF-16 units.
    static bool textFieldShouldChangeCharacters(const std::string& text, size_t start, size_t length, const std::string& replacement);
    // The length text of a cell: "%0.0f seconds" below a minute, else "%0.2f minutes".
    static std::string lengthText(double seconds);
    // Leaves the editor as its back button does (the window's close button): false when no
    // editor is up. whenClosed runs once it has saved and the gallery has handled it.
    bool leaveEditor(std::function<void()> whenClosed = {});
    // Presents the editor on a prepared project, with the gallery as its delegate; presented runs
    // once it is up.
    void openEditorWithProject(const std::shared_ptr<MNTVideoProject>& project, std::function<void()> presented = {});
    // Runs the task once the gallery has appeared (at once when it has).
    void whenShown(std::function<void()> task);

    // Data source and layout.
    int numberOfItems(ui::CollectionView& cv, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // Cells.
    void videoProjectCollectionViewCellEditButtonTapped(MNTVideoProjectCollectionViewCell& cell) override;
    void videoProjectCollectionViewCellDuplicateButtonTapped(MNTVideoProjectCollectionViewCell& cell) override;
    void videoProjectCollectionViewCellDeleteButtonTapped(MNTVideoProjectCollectionViewCell& cell) override;
    void videoProjectCollectionViewCellSendButtonTapped(MNTVideoProjectCollectionViewCell& cell) override;
    // The editor.
    void videoEditViewControllerCancelledWithVideoProject(MNTVideoProjectEditViewController& editor,
                                                          const std::shared_ptr<MNTVideoProject>& project) override;
    // The new-project picker.
    void assetPickerControllerFinishedPickingAssets(MNTAssetPickerController& picker) override;
    void assetPickerControllerCanceled(MNTAssetPickerController& picker) override;

    // The projects one by id (EDIT, CLONE, DELETE, SHARE as the cell's buttons do).
    void editProject(const std::string& projectID);
    void cloneProject(const std::string& projectID);
    void deleteProject(const std::string& projectID);
    void shareProject(const std::string& projectID);

    // Free space as the clone sees it (tests give their own).
    static void setFreeDiskSpaceProviderForTesting(std::function<uint64_t()> provider);
    // Where the published statement version comes from (tests; none: the content manager).
    static void setTermsVersionSourceForTesting(std::function<void(std::function<void(int32_t, std::optional<foundation::Error>)>)> source);
    // The bytes of every file under the folder (links are not followed).
    static uint64_t folderContentsSize(const std::string& folder);

private:
    void buildViews();
    void layoutLogo();
    void layoutStartPanel();
    void layoutNotice();
    void emptyExportFolder();
    void checkTermsVersion();
    void presentCard(const std::shared_ptr<ui::ViewController>& screen);
    std::shared_ptr<MNTVideoProject> loadForOpening(const std::string& projectID);
    void finishClone(const std::string& newID);
    void showCloneError(const std::string& text, const std::string& targetFolder, bool removeTarget);
    void presentRenameAlert(int item);
    double listTop() const;

    std::vector<std::shared_ptr<MNTVideoProject>> m_projects;
    std::vector<std::shared_ptr<MNTCanvasRatio>> m_ratios;
    std::shared_ptr<MNTCanvasRatio> m_selectedCanvasRatio;
    std::shared_ptr<MNTVideoProject> m_createdProject;
    int32_t m_latestVersion { 0 };
    double m_cellWidth { 0 }, m_cellHeight { 0 };
    double m_lastYLocation { 0 };
    bool m_startUpAnimationsShown { false };
    bool m_logoUp { false };
    bool m_noticeVisible { false };
    std::shared_ptr<MNTCustomTransitioningDelegate> m_transition;

    std::shared_ptr<ui::ImageView> m_background;
    std::shared_ptr<ui::Button> m_infoButton, m_helpButton;
    std::shared_ptr<ui::View> m_logo;
    std::shared_ptr<ui::ImageView> m_logoImage;
    std::shared_ptr<ui::Label> m_logoTitle, m_selectLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::View> m_fadeMask;
    std::shared_ptr<ui::View> m_startPanel;
    std::shared_ptr<ui::Label> m_startTitle;
    std::shared_ptr<ui::View> m_ratioRow;
    std::shared_ptr<ui::Button> m_ratioButtons[3];
    std::shared_ptr<ui::View> m_notice;
    std::shared_ptr<ui::Label> m_noticeText;
    std::shared_ptr<ui::Button> m_learnMore, m_accept;
    std::shared_ptr<ui::TapGestureRecognizer> m_doubleTap;
    std::shared_ptr<MNTVideoProjectEditViewController> m_editor;
    std::weak_ptr<ui::AlertController> m_renameAlert;
    std::function<void()> m_whenEditorClosed;
    std::vector<std::function<void()>> m_whenShown;
    bool m_appeared { false };
};
