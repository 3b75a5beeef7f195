#pragma once
// The export and share screen: four output sizes, 30 or 60 fps, and the share targets. Each
// target exports the project to a movie in the Export folder (reused while the size, frame rate
// and duration stay the same) and hands it on: to the videos folder, to another app, to the
// mail client, or up to the video service after a sign-in in the browser. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/MNTBaseViewController.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/NotificationCenter.hpp"
#include "foundation/Time.hpp"
#include "system/Cancellation.hpp"
#include "system/OAuthLoopback.hpp"
#include "system/VideoUpload.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"

class MNTShareButton;
namespace ui {
class AlertController;
class PickerView;
class TextField;
}  // namespace ui
class MNTVideoProject;
namespace sys {
class PhotoLibrary;
}

inline constexpr const char* kModalViewControllerDismissedNotification = "ModalViewControllerDismissed";

class MNTShareViewController : public MNTBaseViewController {
public:
    enum SharingStage { SharingStageNone = 0, SharingStageExport = 1, SharingStageUpload = 4 };
    using ExportCompletion = std::function<void(const std::optional<std::string>& url, const std::optional<foundation::Error>& error)>;

    // What the screen asks of the engine; tests put a stub exporter in.
    struct Exporter {
        std::function<void(const std::string& path, const std::shared_ptr<MNTVideoProject>& project, const foundation::Time& duration,
                           MNTVideoHandler::ProgressBlock progress, MNTVideoHandler::URLCompletion completion, int outputHeight)>
            write;
        std::function<void()> cancel;
    };
    static void setExporterForTesting(std::optional<Exporter> exporter);
    static void setPhotoLibraryForTesting(std::shared_ptr<sys::PhotoLibrary> library);

    static std::shared_ptr<MNTShareViewController> initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project);
    ~MNTShareViewController() override;

    // ---- Export pipeline ----
    // <Export>/export_<height>_<fps>_<seconds with "_" for ".">.mov
    static std::string getExportPathWithOutputResolutionHeight(double height, const foundation::Time& duration, int fps);
    // A file at the path is handed back at once; otherwise a fresh export. No completion after a
    // cancel.
    void exportVideoWithVideoProject(const std::shared_ptr<MNTVideoProject>& project, const foundation::Time& duration,
                                     const std::string& exportPath, ExportCompletion completion);
    static void deleteAllExportedVideos();
    // Copies the movie into the videos folder; nil error on success.
    void saveVideoToPhotoAlbumWithVideoURL(const std::string& url, std::function<void(const std::optional<foundation::Error>&)> completion);
    // The folder of copies handed to other apps (under the cache folder), emptied at each launch.
    static std::string shareFolder();
    static void emptyShareFolder();

    // ---- Targets ----
    void saveToGallery();
    void shareToInstagram();
    void shareViaFacebook();
    virtual void shareToYouTube();
    void shareViaMailButton();
    void shareViaMessage(const std::string& text);
    void shareViaTwitter(const std::string& text);
    void shareViaOthers();
    void shareViaWhatsApp();

    // ---- Video-service upload ----
    using ErrorCompletion = std::function<void(const std::optional<foundation::Error>&)>;
    // The sign-in's addresses and client identifier come from the settings.
    static sys::oauth::Configuration youTubeSignInConfiguration();
    // Opens the provider's page in the browser; an overlay waits for the redirect, and a tap on
    // it gives the sign-in up. The user's giving up ends as code -4.
    void loginToYouTubeWithcompletionBlock(ErrorCompletion completion);
    void setAuthorization(const std::optional<sys::oauth::AuthorizationState>& authorization);
    const std::optional<sys::oauth::AuthorizationState>& authorization() const { return m_authorization; }
    // Keeps the sign-in as "authorization" in the secret store, or removes the item.
    void saveState();
    void postToYouTubeWithcompletionBlock(ErrorCompletion completion);
    void showEditYoutubeInfoDialog(const std::string& fileURL, ErrorCompletion completion);
    void handleYoutubeVideoUpload(const std::string& fileURL, ErrorCompletion completion);
    // Every upload starts a new session; a resume location is not offered.
    void uploadVideoWithVideoObject(const sys::videoupload::VideoResource& resource, const std::string& fileURL,
                                    const std::optional<std::string>& resumeUploadLocationURL, ErrorCompletion completion);
    static std::string MIMETypeForFilename(const std::string& fileName, const std::string& defaultMIMEType) {
        return sys::videoupload::MIMETypeForFilename(fileName, defaultMIMEType);
    }
    void cancelPostToYouTube();
    bool isSigningIn() const { return m_authorizationFlow != nullptr; }
    bool isUploading() const { return m_uploadFileTicket != nullptr; }
    const std::vector<std::string>& youtubePrivacyStatusOptions() const { return m_youtubePrivacyStatusOptions; }
    // The privacy field's picker: one column of the options.
    int numberOfComponentsInPickerView() const { return 1; }
    int pickerViewNumberOfRowsInComponent(int component) const;
    std::string pickerViewTitleForRow(int row, int component) const;
    void pickerViewDidSelectRow(int row, int component);

    // ---- Screen ----
    void shareButtonTapped(MNTShareButton& button);
    void resolutionButtonTapped(ui::Button& button);
    void fpsButtonTapped(ui::Button& button);
    void termsOfUseButtonTapped();
    void privacyPolicyButtonTapped();
    void backButtonTapped() { dismissViewController(); }
    void dismissViewController() override;
    void logEventWithType(const std::string& type);
    void checkRating();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    std::shared_ptr<MNTVideoProject> videoProject() const { return m_videoProject; }
    foundation::Size selectedOutputResolution() const { return m_selectedOutputResolution; }
    int currentSharingStage() const { return m_currentSharingStage; }
    bool saveBackgroundTask() const { return m_saveBackgroundTask; }
    const std::vector<std::shared_ptr<MNTShareButton>>& shareButtonsArray() const { return m_shareButtonsArray; }
    std::shared_ptr<MNTShareButton> whatsAppButton() const { return m_whatsAppButton; }
    const std::vector<std::shared_ptr<ui::Button>>& resolutionButtons() const { return m_resolutionButtons; }
    std::shared_ptr<ui::Button> fps30Button() const { return m_fps30Button; }
    std::shared_ptr<ui::Button> fps60Button() const { return m_fps60Button; }
    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    int rowCount() const { return m_rowCount; }

private:
    explicit MNTShareViewController(std::shared_ptr<MNTVideoProject> project);
    void createAndPlaceSubViews();
    void makeResolutionSelectedWithButton(ui::Button& button);
    void overlayTouched();
    // Export of the first `duration` (capped) with the selected size, then the handler.
    void exportForTarget(const foundation::Time& duration, std::function<void(const std::string& path)> onSuccess);
    // Export, then a copy in the videos folder, then the handler.
    void exportAndSave(const foundation::Time& duration, std::function<void(const std::string& exported, const std::string& saved)> onSaved);
    // A copy of the movie for another app, named `name`, in a fresh folder under the share folder.
    static std::optional<std::string> handOffCopy(const std::string& moviePath, const std::string& name);
    void presentAlert(const std::string& message, const std::string& title, std::function<void()> onOK, bool withCancel);
    std::string text(const std::string& key) const;
    void showPrivacyPicker(ui::TextField& field);
    void hidePrivacyPicker();

    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::optional<sys::oauth::AuthorizationState> m_authorization;
    std::shared_ptr<sys::oauth::LoopbackAuthorizationFlow> m_authorizationFlow;
    sys::CancellationPtr m_uploadFileTicket;
    std::shared_ptr<ui::TextField> m_youtubeTitleTextField;
    std::shared_ptr<ui::TextField> m_youtubeDescriptionTextField;
    std::shared_ptr<ui::TextField> m_youtubePrivacyStatusTextField;
    std::vector<std::string> m_youtubePrivacyStatusOptions { "Public", "Private", "Unlisted" };
    std::shared_ptr<ui::PickerView> m_privacyPicker;
    foundation::Size m_selectedOutputResolution { 1280, 720 };
    int m_currentSharingStage { SharingStageNone };
    bool m_saveBackgroundTask { false };
    double m_availableWidth { 0 };
    double m_shareButtonWidth { 0 };
    double m_shareButtonHeight { 60 };
    int m_rowCount { 0 };
    std::vector<std::shared_ptr<MNTShareButton>> m_shareButtonsArray;
    std::shared_ptr<MNTShareButton> m_whatsAppButton;
    std::weak_ptr<MNTShareButton> m_lastTappedShareButton;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::View> m_resolutionRow;
    std::vector<std::shared_ptr<ui::Button>> m_resolutionButtons;
    std::shared_ptr<ui::View> m_fpsRow;
    std::shared_ptr<ui::Button> m_fps30Button;
    std::shared_ptr<ui::Button> m_fps60Button;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    foundation::NotificationObserverToken m_overlayObserver;
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};
