// The share screen's video-service upload: the sign-in in the browser with a loopback redirect,
// the export, the details dialog and the resumable upload with progress and cancel.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/MNTAppDelegate.hpp"
#include "app/MNTShareViewController.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoProject.hpp"
#include "system/Bundle.hpp"
#include "system/Keychain.hpp"
#include "system/Reachability.hpp"
#include "ui/AlertController.hpp"
#include "ui/Application.hpp"
#include "ui/PickerView.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/TextField.hpp"

namespace {

// The unit is 1048576 bytes, so 131072 is 128 * 1024, or 128 GiB. The size test uses >=, so a file
// of exactly this size is refused as well.
constexpr float kLargestUploadMB = 131072;
constexpr const char* kAuthorizationItem = "authorization";

std::string setting(const std::string& key, const std::string& fallback) { return foundation::Settings::shared().stringValue(key, fallback); }
std::string localized(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// Only the number goes through snprintf; the localized texts are joined on as they are, so a
// percent sign in a translation does no harm. The value is rounded to a whole percent: 41.6 gives
// "(42%)".
std::string uploadingStatus(double percent) {
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", percent);
    return localized("UPLOADING VIDEO") + " (" + number + "%)\n\n " +
           localized("Please do not close the app as it might corrupt your video\n\nTAP TO CANCEL");
}

// Names the one stored sign-in item. Adding, updating and removing must all use this same pair, or
// an update or a removal would miss the item that was added.
sys::keychain::Query authorizationQuery() { return { sys::bundle::identifier().value_or("com.dunmore.montaro"), kAuthorizationItem }; }

// The delegate gets shared ownership of the flow, so the flow can outlive this controller. Without
// a delegate nothing is recorded.
void setPendingFlow(const std::shared_ptr<sys::oauth::LoopbackAuthorizationFlow>& flow) {
    if (auto delegate = MNTAppDelegate::shared())
        delegate->setCurrentAuthorizationFlow(flow);
}

// Clears the delegate's pending flow when it is still this one.
void clearPendingFlow(const void* flow) {
    // The test is by address, so the late completion of an earlier flow can't drop a newer one. A
    // null argument matches only when no flow is pending, and then clearing changes nothing.
    auto delegate = MNTAppDelegate::shared();
    if (delegate && delegate->currentAuthorizationFlow().get() == flow)
        delegate->setCurrentAuthorizationFlow(nullptr);
}

}  // namespace

// The endpoints and the client ID can be replaced through settings; the scope is fixed and asks
// for uploading only.
sys::oauth::Configuration MNTShareViewController::youTubeSignInConfiguration() {
    sys::oauth::Configuration c;
    c.authorizationEndpoint = setting("youtube.authorizationURL", "https://accounts.google.com/o/oauth2/v2/auth");
    c.tokenEndpoint = setting("youtube.tokenURL", "https://oauth2.googleapis.com/token");
    c.clientID = setting("youtube.clientID", "568203917745-q1w7e9r3t5y0u2i4o6p8a1s3d5f7g9h2.apps.googleusercontent.com");
    c.scope = "https://www.googleapis.com/auth/youtube.upload";
    return c;
}

// Runs the whole share as a chain: sign-in, export, details dialog, upload. Each step starts from
// the success callback of the one before, and a failure at any of them ends the chain with a
// message on the overlay.
void MNTShareViewController::shareToYouTube() {
    if (!sys::Reachability::shared().isReachable()) {
        ui::ProgressOverlay::showError(localized("Internet Connection Required"));
        return;
    }
    // Touches stay off during the sign-in. loginToYouTubeWithcompletionBlock turns them on again,
    // both when the flow ends and when it can't start.
    view()->setUserInteractionEnabled(false);
    // The callbacks carry a raw pointer to the controller, which is valid only while m_alive
    // exists. Each one must therefore lock this weak pointer before it uses self.
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    loginToYouTubeWithcompletionBlock([alive, self](const std::optional<foundation::Error>& error) {
        if (!alive.lock())
            return;
        if (error) {
            // Giving up the sign-in is the user's own choice, so the overlay just goes away; any
            // other error shows its message.
            if (error->code == sys::oauth::kUserCanceledAuthorizationFlow)
                ui::ProgressOverlay::dismiss();
            else
                ui::ProgressOverlay::showError(error->message);
            return;
        }
        // Cancel in the details dialog arrives here as an error too, so its text is shown in the
        // same way as a failed export or upload.
        self->postToYouTubeWithcompletionBlock([alive, self](const std::optional<foundation::Error>& failure) {
            if (!alive.lock())
                return;
            if (failure) {
                ui::ProgressOverlay::showError(failure->message);
                return;
            }
            self->logEventWithType("YouTube");
            ui::ProgressOverlay::showSuccess(localized("UPLOADED TO YOUTUBE"));
        });
    });
}

// Opens the sign-in page in the browser and reports through completion, with no value for success.
// If the flow can't start, completion runs before this method returns; otherwise it runs from the
// flow's callback.
void MNTShareViewController::loginToYouTubeWithcompletionBlock(ErrorCompletion completion) {
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    // The flow is known only once start returns; its completion runs later, on the main queue.
    auto started = std::make_shared<const void*>(nullptr);
    auto flow = sys::oauth::LoopbackAuthorizationFlow::start(
        youTubeSignInConfiguration(), [](const std::string& url) { ui::Application::shared().openURL(url); },
        [alive, self, started, completion](foundation::Result<sys::oauth::AuthorizationState> result) {
            // This comes before the alive test so that the delegate lets go of a finished flow
            // even when the controller is already gone.
            clearPendingFlow(*started);
            if (!alive.lock())
                return;
            // Destroying the flow joins its listener, which has finished by now.
            self->m_authorizationFlow.reset();
            self->view()->setUserInteractionEnabled(true);
            if (result.ok()) {
                // The authorization has to be in place before completion runs, because the upload
                // that follows takes its access token from m_authorization.
                self->setAuthorization(*result);
                completion(std::nullopt);
            } else {
                // A failed or cancelled sign-in also drops an earlier authorization, and saveState
                // then removes the stored item.
                self->setAuthorization(std::nullopt);
                completion(result.error());
            }
        });
    if (!flow.ok()) {
        view()->setUserInteractionEnabled(true);
        setAuthorization(std::nullopt);
        completion(flow.error());
        return;
    }
    *started = flow->get();
    // The controller and the delegate now share the flow. The callback releases both references,
    // the delegate's through clearPendingFlow and this one by its reset.
    m_authorizationFlow = *flow;
    setPendingFlow(*flow);
    ui::ProgressOverlay::showWithStatus(localized("Sign in to YouTube in your browser") + "\n\n" + localized("TAP TO CANCEL"));
}

void MNTShareViewController::setAuthorization(const std::optional<sys::oauth::AuthorizationState>& authorization) {
    // Only the token and its type are compared, so a new expiry alone doesn't rewrite the item.
    // Two empty states don't count as the same: passing no value always goes on to saveState,
    // which removes whatever is stored.
    bool same = m_authorization && authorization && m_authorization->accessToken == authorization->accessToken &&
                m_authorization->tokenType == authorization->tokenType;
    if (same)
        return;
    m_authorization = authorization;
    saveState();
}

// Brings the secret store in line with m_authorization: a usable sign-in is written, and a missing
// or unusable one is removed.
void MNTShareViewController::saveState() {
    // Only the secret store holds the sign-in; the refresh token is never kept, as nothing reads
    // the item back.
    auto store = sys::keychain::secretStore();
    if (m_authorization && m_authorization->canAuthorize()) {
        std::string item = nlohmann::json { { "access_token", m_authorization->accessToken },
                                            { "token_type", m_authorization->tokenType },
                                            { "expires_in", m_authorization->expiresInSeconds } }
                               .dump();
        // Adding fails when an item from an earlier sign-in exists, and then that item is updated
        // in place. The status checked below is that of the last attempt. A failure is only
        // logged, since the upload works from the copy in memory.
        auto status = store->add(authorizationQuery(), item, sys::keychain::Accessibility::AfterFirstUnlockThisDeviceOnly);
        if (status == sys::keychain::kDuplicateItem)
            status = store->update(authorizationQuery(), item);
        if (status != sys::keychain::kSuccess)
            foundation::logFormat("youtube: the sign-in was not kept (status %d)", int(status));
    } else {
        (void)store->remove(authorizationQuery());
    }
}

// Exports the whole project at the chosen height and its own frame rate, then hands the file to
// the details dialog. Completion passes along the chain and is called here only when the export
// fails.
void MNTShareViewController::postToYouTubeWithcompletionBlock(ErrorCompletion completion) {
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    auto duration = m_videoProject->duration();
    std::string path = getExportPathWithOutputResolutionHeight(m_selectedOutputResolution.height, duration, m_videoProject->fps());
    exportVideoWithVideoProject(m_videoProject, duration, path,
                                [alive, self, completion](const std::optional<std::string>& url, const std::optional<foundation::Error>& error) {
                                    if (!alive.lock())
                                        return;
                                    // A missing path counts as a failure even without an error,
                                    // and then a general text stands in for the message.
                                    if (error || !url) {
                                        completion(error ? *error : MNTConstants::createErrorWithText(std::string("Export failed")));
                                        return;
                                    }
                                    ui::ProgressOverlay::dismiss();
                                    self->showEditYoutubeInfoDialog(*url, completion);
                                });
}

// Builds the dialog and returns at once. Completion is left to the buttons: Cancel calls it with
// an error, while Upload passes it on to handleYoutubeVideoUpload.
void MNTShareViewController::showEditYoutubeInfoDialog(const std::string& fileURL, ErrorCompletion completion) {
    auto alert = ui::AlertController::make("Youtube Video Information", "Enter youtube video details:");
    std::string name = m_videoProject->name().value_or("");
    alert->addTextField([&](ui::TextField& field) {
        field.setPlaceholder("Title");
        field.setText(name.empty() ? "Untitled" : name);
    });
    alert->addTextField([](ui::TextField& field) { field.setPlaceholder("Description"); });
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    alert->addTextField([&](ui::TextField& field) {
        field.setPlaceholder("Privacy Status");
        field.setText("Public");
        // The picker stands in for the keyboard: the text changes only by a choice on it.
        field.shouldChangeText = [](ui::TextInputView&, size_t, size_t, const std::string&) { return false; };
        // The cast relies on the handler being called with the field it was set on, which is a
        // TextField.
        field.didBeginEditing = [alive, self](ui::TextInputView& input) {
            if (alive.lock())
                self->showPrivacyPicker(static_cast<ui::TextField&>(input));
        };
        field.didEndEditing = [alive, self](ui::TextInputView&) {
            if (alive.lock())
                self->hidePrivacyPicker();
        };
    });
    // The indexes follow the order of the addTextField calls above, so a field added in between
    // would shift them. The three are kept as members because the upload reads their texts after
    // the dialog has been answered.
    const auto& fields = alert->textFields();
    m_youtubeTitleTextField = fields[0];
    m_youtubeDescriptionTextField = fields[1];
    m_youtubePrivacyStatusTextField = fields[2];
    alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel, [alive, self, completion](const ui::AlertAction&) {
        if (!alive.lock())
            return;
        self->hidePrivacyPicker();
        completion(MNTConstants::createErrorWithText(std::string("Cancelled the upload")));
    }));
    // The path and completion are captured by value, as the button is pressed long after this
    // method has returned.
    alert->addAction(ui::AlertAction::make("Upload", ui::AlertActionStyle::Default, [alive, self, fileURL, completion](const ui::AlertAction&) {
        if (!alive.lock())
            return;
        self->hidePrivacyPicker();
        self->handleYoutubeVideoUpload(fileURL, completion);
    }));
    presentViewController(alert, true);
}

int MNTShareViewController::pickerViewNumberOfRowsInComponent(int) const { return int(m_youtubePrivacyStatusOptions.size()); }

// A row outside the list gives an empty title instead of reading past the end.
std::string MNTShareViewController::pickerViewTitleForRow(int row, int) const {
    return row >= 0 && row < int(m_youtubePrivacyStatusOptions.size()) ? m_youtubePrivacyStatusOptions[size_t(row)] : std::string();
}

void MNTShareViewController::pickerViewDidSelectRow(int row, int component) {
    if (m_youtubePrivacyStatusTextField)
        m_youtubePrivacyStatusTextField->setText(pickerViewTitleForRow(row, component));
}

void MNTShareViewController::showPrivacyPicker(ui::TextField& field) {
    // The picker sits where a keyboard would, at the bottom of the dialog's dimmed screen.
    ui::View* host = field.superview() ? field.superview()->superview() : nullptr;
    // Beginning to edit again while the picker is up must not stack a second one on the first.
    if (!host || m_privacyPicker)
        return;
    auto picker = ui::View::make<ui::PickerView>();
    picker->numberOfRows = [this] { return pickerViewNumberOfRowsInComponent(0); };
    picker->titleForRow = [this](int row) { return pickerViewTitleForRow(row, 0); };
    picker->didSelectRow = [this](int row) { pickerViewDidSelectRow(row, 0); };
    // The rows are loaded once the callbacks are set and before a row is selected, so that the
    // selection has rows to refer to.
    picker->reloadAllComponents();
    // The picker opens on the field's present text; a text that is not among the options opens it
    // on the first row.
    auto it = std::find(m_youtubePrivacyStatusOptions.begin(), m_youtubePrivacyStatusOptions.end(), field.text());
    picker->selectRow(it == m_youtubePrivacyStatusOptions.end() ? 0 : int(it - m_youtubePrivacyStatusOptions.begin()));
    picker->setBackgroundColor(ui::gray(0.17, 0.97));
    picker->setTextColor(ui::Color::white(), ui::Color::black());
    picker->setTestId("youtube.privacyPicker");
    auto b = host->bounds();
    // The bottom safe area is added to the picker's own height so that the view reaches the screen
    // edge. With a host 800 high, a picker of 216 and an inset of 34, the height is 250 and the
    // top lies at 550.
    double height = picker->sizeThatFits(b.size).height + host->safeAreaInsets().bottom;
    picker->setFrame(ui::Rect::make(0, b.size.height - height, b.size.width, height));
    host->addSubview(picker);
    m_privacyPicker = picker;
}

// May be called again when no picker is shown, as happens when both the end of editing and a
// button call it. The reset is what lets showPrivacyPicker build a new one.
void MNTShareViewController::hidePrivacyPicker() {
    if (m_privacyPicker)
        m_privacyPicker->removeFromSuperview();
    m_privacyPicker.reset();
}

void MNTShareViewController::handleYoutubeVideoUpload(const std::string& fileURL, ErrorCompletion completion) {
    std::error_code ec;
    // A size that can't be read counts as 0 MB and passes the limit; a missing file is then
    // reported by the check in uploadVideoWithVideoObject.
    auto bytes = std::filesystem::file_size(fileURL, ec);
    float megabytes = ec ? 0.0f : float(bytes) / 1048576.0f;
    if (megabytes >= kLargestUploadMB) {
        char text[160];
        // Each translation must keep exactly one %.0f, since the localized text is itself the
        // format. The result is cut at 159 characters.
        std::snprintf(text, sizeof text, localized("Video size cannot be larger than %.0f MB").c_str(), double(kLargestUploadMB));
        completion(MNTConstants::createErrorWithText(std::string(text)));
        return;
    }
    // The stage is set before the upload starts, because progress reports are shown only during
    // this stage.
    m_currentSharingStage = SharingStageUpload;
    ui::ProgressOverlay::showWithStatus(uploadingStatus(0));
    sys::videoupload::VideoResource resource;
    std::string privacy = m_youtubePrivacyStatusTextField ? m_youtubePrivacyStatusTextField->text() : std::string("Public");
    // The options are shown capitalized but sent in lower case, so "Public" becomes "public". The
    // unsigned char parameter matters, as tolower is undefined for negative values.
    std::transform(privacy.begin(), privacy.end(), privacy.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    resource.privacyStatus = privacy;
    resource.title = m_youtubeTitleTextField ? m_youtubeTitleTextField->text() : std::string();
    resource.description = m_youtubeDescriptionTextField ? m_youtubeDescriptionTextField->text() : std::string();
    resource.tags = { "Montaro" };
    uploadVideoWithVideoObject(resource, fileURL, std::nullopt, std::move(completion));
}

void MNTShareViewController::uploadVideoWithVideoObject(const sys::videoupload::VideoResource& resource, const std::string& fileURL,
                                                        const std::optional<std::string>&, ErrorCompletion completion) {
    std::error_code ec;
    // With the error code overload a missing or unreadable path yields false instead of throwing,
    // and the upload ends here before a request is built.
    if (!std::filesystem::is_regular_file(fileURL, ec)) {
        completion(MNTConstants::createErrorWithText(std::string("No Upload File Found")));
        return;
    }
    sys::videoupload::UploadRequest request;
    request.uploadURL = setting("youtube.uploadURL", "https://www.googleapis.com/upload/youtube/v3/videos");
    request.accessToken = m_authorization ? m_authorization->accessToken : std::string();
    request.filePath = fileURL;
    request.resource = resource;
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    m_uploadFileTicket = sys::videoupload::upload(
        std::move(request),
        [alive, self](int64_t sent, int64_t total) {
            // The stage test keeps late reports from drawing the overlay again once the stage has
            // moved on, and the total is tested before dividing by it. For example, 50 of 200
            // bytes shows 25%.
            if (alive.lock() && self->m_currentSharingStage == SharingStageUpload && total > 0)
                ui::ProgressOverlay::showWithStatus(uploadingStatus(double(float(sent) * 100.0f / float(total))));
        },
        [alive, self, completion](foundation::Result<std::string> result) {
            if (!alive.lock())
                return;
            // The ticket is released before completion runs, so a later cancelPostToYouTube finds
            // nothing to cancel.
            self->m_uploadFileTicket.reset();
            if (!result.ok()) {
                completion(MNTConstants::createErrorWithText(std::string("Upload Failed") + "\n\n" + result.error().message));
                return;
            }
            completion(std::nullopt);
        });
}

// Does nothing when no upload is running. The overlay and the sharing stage are left as they are,
// so the caller has to deal with those.
void MNTShareViewController::cancelPostToYouTube() {
    if (m_uploadFileTicket)
        m_uploadFileTicket->cancel();
    m_uploadFileTicket.reset();
}
