// The delegate's hand-offs from other apps, push messages and the install report.
#include <sys/stat.h>

#include "app/MNTAppDelegate.hpp"
#include "app/MNTHandOffImport.hpp"
#include "app/MNTInstallSourceReporter.hpp"
#include "app/MNTProjectsViewController.hpp"
#include "app/MNTPushMessage.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "system/SingleInstance.hpp"

namespace {

// stat follows symbolic links, so a link to a picture passes, while a folder named "clips.mov" is
// turned away although its extension fits.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool MNTAppDelegate::applicationOpenURL(const std::string& url) {
    std::string path = MNTHandOffImport::pathOfFileURL(url);
    if (path.empty() || MNTHandOffImport::kindOfFile(path) == MNTHandOffImport::Kind::None) {
        foundation::logMessage("hand-off: only pictures (.png, .jpg) and movies (.mp4, .mov) open as projects");
        return false;
    }
    // A missing file would leave an empty project behind.
    if (!isRegularFile(path)) {
        foundation::logMessage("hand-off: the handed-over file does not exist");
        return false;
    }
    // Checked before queueing, because startNextHandOff returns at once without a gallery and the
    // path would just sit in the queue.
    if (!m_projectsViewController)
        return false;
    m_handOffs.push_back(path);
    startNextHandOff();
    return true;
}

// m_handingOff stays set from here until next has run, so a path that arrives meanwhile only joins
// the queue. With two files handed over together, the second waits until the first one's editor is
// open or its import has failed.
void MNTAppDelegate::startNextHandOff() {
    if (m_handingOff || m_handOffs.empty() || !m_projectsViewController)
        return;
    m_handingOff = true;
    std::string path = m_handOffs.front();
    m_handOffs.pop_front();
    std::weak_ptr<MNTAppDelegate> weakSelf = weak_from_this();
    std::weak_ptr<MNTProjectsViewController> weak = m_projectsViewController;
    auto next = [weakSelf] {
        // The flag is cleared in a later turn of the main loop, so the following hand-off does not
        // begin inside the callback that ended this one.
        foundation::dispatch::asyncMain([weakSelf] {
            if (auto self = weakSelf.lock()) {
                self->m_handingOff = false;
                self->startNextHandOff();
            }
        });
    };
    auto import = [weak, path, next] {
        if (!weak.lock())
            return;
        MNTHandOffImport::Presenter presenter;
        presenter.gallery = [weak]() -> std::shared_ptr<ui::ViewController> { return weak.lock(); };
        presenter.openEditor = [weak, next](const std::shared_ptr<MNTVideoProject>& project) {
            auto g = weak.lock();
            if (!g)
                return;
            g->openEditorWithProject(project, next);
            // When the editor did not become the gallery's presented screen, the queue is released
            // here instead of waiting for the completion passed above.
            if (g->presentedViewController() != std::static_pointer_cast<ui::ViewController>(g->editor()))
                next();
        };
        presenter.failed = next;
        // False means that no import began and that neither presenter callback was used, so the
        // queue has to be moved on from here.
        if (!MNTHandOffImport::openFile(path, presenter))
            next();
    };
    // While the pager is the root this waits until the gallery has appeared. An open editor is
    // left through its back button, which saves it; any other screen over the gallery is closed
    // before the new editor is presented.
    m_projectsViewController->whenShown([weak, import] {
        auto shown = weak.lock();
        if (!shown)
            return;
        // True means the open editor has taken import and runs it once it is left; calling it here
        // as well would import the file twice.
        if (shown->leaveEditor(import))
            return;
        if (shown->presentedViewController())
            shown->dismissViewControllerAnimated(true, import);
        else
            import();
    });
}

foundation::Status MNTAppDelegate::listenForOtherInstances(const std::string& socketFolder) {
    std::weak_ptr<MNTAppDelegate> weak = weak_from_this();
    // The delegate owns the listener, so a strong capture would keep both alive for good. A
    // refused path does not stop the ones after it.
    auto listening = sys::instance::Listener::start(socketFolder, [weak](std::vector<std::string> paths) {
        if (auto self = weak.lock())
            for (const auto& path : paths)
                (void)self->applicationOpenURL(path);
    });
    if (!listening.ok())
        return listening.error();
    m_instanceListener = std::move(*listening);
    return foundation::success();
}

void MNTAppDelegate::handleNotification(const nlohmann::json& payload) { MNTPushMessage::handleNotification(payload); }

void MNTAppDelegate::startInstallSourceReport(const std::shared_ptr<MNTInstallConversionSource>& source) {
    if (!m_installReporter)
        m_installReporter = std::make_shared<MNTInstallSourceReporter>();
    m_installReporter->start(source);
}
