/*
 * Lists the movies of one folder as rows, lets the user choose several, and appends copies of them
 * to the project. The folder is read once, in viewDidLoad, and from then on a row, its movie and
 * its handler share one index. m_chosen keeps the paths in the order they were tapped, which is
 * also the order of adding. NEXT starts a chain in which each finished clip starts the next, and
 * m_busy blocks the buttons until it ends. The delegate hears of the end, or of a cancel, and does
 * the rest.
 */
#include "app/MNTNewProjectPickerStandIn.hpp"

#include <algorithm>

#include "editor/MNTAppStyle.hpp"
#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "system/PhotoLibrary.hpp"
#include "ui/ProgressOverlay.hpp"

namespace files = foundation::files;

namespace {

constexpr double kRowHeight = 44;

// Ignores case, so "Clip.MOV" counts. The unsigned char parameter matters: std::tolower is
// undefined for the negative values that bytes of non-ASCII names can have as plain char.
bool isMovieName(const std::string& name) {
    std::string ext = files::extension(name);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == "mov" || ext == "mp4" || ext == "m4v" || ext == "mkv" || ext == "webm";
}

std::shared_ptr<ui::Button> textButton(const std::string& title, const std::string& testId) {
    auto b = ui::View::make<ui::Button>();
    b->setTitle(MNTConstants::getLocalizedString(title));
    b->setTitleColor(mntstyle::appColor(1));
    b->titleLabel()->setFont(mntstyle::appFont(16));
    b->setTestId(testId);
    return b;
}

// An empty string means no override. As a static inside the function it is made on first use,
// whatever the order of start-up.
std::string& videosFolderOverride() {
    static std::string folder;
    return folder;
}

std::string videosFolder() { return videosFolderOverride().empty() ? sys::PhotoLibrary::shared()->videosFolder() : videosFolderOverride(); }

}  // namespace

// Has to be called before the picker's view loads, as the folder is not read again afterwards.
void MNTNewProjectPickerStandIn::setVideosFolderForTesting(std::string folder) { videosFolderOverride() = std::move(folder); }

MNTNewProjectPickerStandIn::MNTNewProjectPickerStandIn(std::shared_ptr<MNTVideoProject> project)
    : MNTBaseViewController(true), m_project(std::move(project)) {
    setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
}

// Looks in the folder and one level of subfolders, no deeper. A folder that can't be listed gives
// no movies instead of an error, and a directory named like a movie is searched, not offered.
std::vector<std::string> MNTNewProjectPickerStandIn::moviesInFolder(const std::string& folder) {
    std::vector<std::string> found;
    auto names = files::listDirectory(folder);
    if (!names)
        return found;
    for (auto& name : *names) {
        std::string path = files::join(folder, name);
        if (files::isRegularFile(path) && isMovieName(name)) {
            found.push_back(path);
        } else if (files::isDirectory(path)) {
            if (auto inner = files::listDirectory(path))
                for (auto& sub : *inner)
                    if (isMovieName(sub) && files::isRegularFile(files::join(path, sub)))
                        found.push_back(files::join(path, sub));
        }
    }
    // Sorted by full path, byte by byte, so capitals come before small letters and a subfolder's
    // movies stay together.
    std::sort(found.begin(), found.end());
    return found;
}

void MNTNewProjectPickerStandIn::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    view()->setTestId("picker");
    m_movies = moviesInFolder(videosFolder());
    m_title = ui::View::make<ui::Label>();
    m_title->setText(MNTConstants::getLocalizedString("ADD VIDEOS"));
    m_title->setFont(mntstyle::appFont(20));
    m_title->setTextColor(mntstyle::appColor(1));
    m_title->setTextAlignment(ui::TextAlignment::Center);
    view()->addSubview(m_title);
    m_empty = ui::View::make<ui::Label>();
    m_empty->setText(MNTConstants::getLocalizedString("No movies in") + " " + videosFolder());
    m_empty->setNumberOfLines(0);
    m_empty->setFont(mntstyle::appFont(14));
    m_empty->setTextColor(ui::withAlpha(mntstyle::appColor(1), 0.7));
    m_empty->setTextAlignment(ui::TextAlignment::Center);
    // The label is made in either case and shown only when the list came out empty.
    m_empty->setHidden(!m_movies.empty());
    view()->addSubview(m_empty);
    m_list = ui::View::make<ui::ScrollView>();
    m_list->setAlwaysBounceVertical(true);
    view()->addSubview(m_list);
    // The handlers hold the screen weakly: a strong pointer would form a cycle through the
    // buttons, and a tap after the screen is gone does nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    for (size_t i = 0; i < m_movies.size(); ++i) {
        auto row = textButton(files::lastComponent(m_movies[i]), "picker.movie." + std::to_string(i));
        // textButton has passed the file name through the string lookup; setting it again shows
        // the name as it is on disk.
        row->setTitle(files::lastComponent(m_movies[i]));
        row->addTarget(ui::ControlEventTouchUpInside, [weak, i](ui::Control&) {
            if (auto self = std::static_pointer_cast<MNTNewProjectPickerStandIn>(weak.lock()))
                self->toggleMovie(i);
        });
        m_list->addSubview(row);
        m_rows.push_back(row);
    }
    m_cancel = textButton("CANCEL", "picker.cancel");
    m_cancel->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTNewProjectPickerStandIn>(weak.lock()))
            self->cancelTapped();
    });
    view()->addSubview(m_cancel);
    m_next = textButton("NEXT", "picker.next");
    m_next->setTitleColor(mntstyle::appColor(2));
    m_next->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTNewProjectPickerStandIn>(weak.lock()))
            self->nextTapped();
    });
    view()->addSubview(m_next);
    refreshRows();
}

void MNTNewProjectPickerStandIn::viewDidLayoutSubviews() {
    auto b = view()->bounds();
    // With a height of 800 and no insets, the list runs from 60 to 736 and the buttons from 746 to
    // 790.
    double top = topInset() + 10, bottom = b.size.height - bottomInset();
    m_title->setFrame(ui::Rect::make(0, top, b.size.width, 40));
    m_cancel->setFrame(ui::Rect::make(10, bottom - 54, 120, 44));
    m_next->setFrame(ui::Rect::make(b.size.width - 130, bottom - 54, 120, 44));
    ui::Rect list = ui::Rect::make(0, top + 50, b.size.width, bottom - 64 - (top + 50));
    m_list->setFrame(list);
    m_empty->setFrame(ui::Rect::make(20, list.origin.y, b.size.width - 40, 80));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setFrame(ui::Rect::make(20, i * kRowHeight, b.size.width - 40, kRowHeight));
    m_list->setContentSize({ b.size.width, m_rows.size() * kRowHeight });
}

// Colours each row afresh from m_chosen, so call it after any change to the choice.
void MNTNewProjectPickerStandIn::refreshRows() {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        bool on = std::find(m_chosen.begin(), m_chosen.end(), m_movies[i]) != m_chosen.end();
        m_rows[i]->setBackgroundColor(on ? ui::withAlpha(mntstyle::appColor(2), 0.35) : ui::gray(1, 0.06));
    }
}

// Choosing a movie again after removing it puts it last: A, B, then A off and on gives B, A. Taps
// are ignored while clips are being added, because addNext walks m_chosen by index between
// callbacks.
void MNTNewProjectPickerStandIn::toggleMovie(size_t index) {
    if (index >= m_movies.size() || m_busy)
        return;
    auto it = std::find(m_chosen.begin(), m_chosen.end(), m_movies[index]);
    if (it == m_chosen.end())
        m_chosen.push_back(m_movies[index]);
    else
        m_chosen.erase(it);
    refreshRows();
}

void MNTNewProjectPickerStandIn::cancelTapped() {
    if (m_busy)
        return;
    if (auto d = m_delegate.lock())
        d->newProjectPickerCancelled(*this);
}

void MNTNewProjectPickerStandIn::nextTapped() {
    if (m_busy)
        return;
    // Cleared first, so the delegate finds only the errors of this attempt.
    m_addErrors.clear();
    // With no project or nothing chosen there is nothing to add, but the delegate is still told
    // that the picker finished.
    if (!m_project || m_chosen.empty()) {
        if (auto d = m_delegate.lock())
            d->newProjectPickerFinished(*this);
        return;
    }
    m_busy = true;
    ui::ProgressOverlay::showWithStatus(MNTConstants::getLocalizedString("ADDING VIDEOS"));
    addNext(0);
}

// One at a time, in the order chosen; each is a copy, the user's file stays where it is.
void MNTNewProjectPickerStandIn::addNext(size_t index) {
    // Past the last movie the chain ends. m_busy is cleared before the delegate is called, so the
    // picker takes input again by then. For two movies the calls are addNext(0), addNext(1) and
    // addNext(2), the last one landing here.
    if (index >= m_chosen.size()) {
        m_busy = false;
        ui::ProgressOverlay::dismiss();
        if (auto d = m_delegate.lock())
            d->newProjectPickerFinished(*this);
        return;
    }
    auto clip = std::make_shared<MNTVideoClip>(m_chosen[index], m_project->projectID());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    std::string file = m_chosen[index];
    m_project->addClip(clip, MNTAddClipOperationAppendCopy, [weak, index, file](const std::optional<foundation::Error>& error) {
        auto self = std::static_pointer_cast<MNTNewProjectPickerStandIn>(weak.lock());
        if (!self)
            return;
        // A movie that fails is noted by file name and the chain goes on, so the picker finishes
        // even when none could be added.
        if (error)
            self->m_addErrors.push_back(files::lastComponent(file) + ": " + error->message);
        self->addNext(index + 1);
    });
}
