/*
 * Runs the project gallery: it lists the saved projects and starts the screens that create, edit,
 * share, rename, copy and delete them. Work on a project goes by its id and ends in refreshTable,
 * which reloads m_projects and moves the logo between the empty and the filled look. Slow steps
 * report back through callbacks that hold the controller weakly, with a progress overlay shown
 * meanwhile. The terms notice, the start panel and the list are stacked from the bottom up, so
 * their layout must run in that order. Project folders are reached through projectFolder, which
 * refuses ids that could point elsewhere.
 */
#include "app/MNTProjectsViewController.hpp"

#include "app/MNTInfoViewController.hpp"
#include "app/MNTTermsAndPrivacyViewController.hpp"
#include "app/MNTWebViewController.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#include <cairo.h>

#include "app/MNTAnalyticsManager.hpp"
#include "app/MNTShareViewController.hpp"
#include "app/MNTShellPictures.hpp"
#include "editor/MNTAppStyle.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/KeyedArchive.hpp"
#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"
#include "foundation/UserDefaults.hpp"
#include "foundation/Utf8.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTClip.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/MNTVoiceClip.hpp"
#include "model/UIImageExtras.hpp"
#include "system/Keychain.hpp"
#include "ui/Animation.hpp"
#include "ui/Application.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Window.hpp"

namespace files = foundation::files;
namespace dispatch = foundation::dispatch;

namespace {

constexpr const char* kDeleteExportedVideosKey = "deleteExportedVideos";
constexpr const char* kKeychainService = "com.dunmore.montaro";
// Must hold the ratio row, which layoutStartPanel places at 30 with a height of 60.
constexpr double kStartPanelHeight = 90;
constexpr double kNoticeHeight = 100;
// Counted in UTF-16 units, not in bytes or visible characters; see utf16Length.
constexpr size_t kLongestName = 15;

std::string localized(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// Falls back to the app's current font when the older one is not available, so callers get a font
// to set either way.
ui::Font oldFont(double size) {
    auto font = MNTConstants::getOldDefaultAppFontWithSize(size);
    return font ? font : mntstyle::appFont(size);
}

// Holds the replacement set by setFreeDiskSpaceProviderForTesting. It is returned by reference so
// that the setter can assign to it, and while it is empty freeDiskSpace asks the system.
std::function<uint64_t()>& freeSpaceProvider() {
    static std::function<uint64_t()> provider;
    return provider;
}

uint64_t freeDiskSpace() {
    if (freeSpaceProvider())
        return freeSpaceProvider()();
    return MNTConstants::getFreeDiskspaceInBytes();
}

std::string projectsFolder() { return MNTConstants::getApplicationProjectsDirectory(); }

// A project's folder, or none when the id could lead anywhere but a direct child of Projects.
std::optional<std::string> projectFolder(const std::string& projectID) {
    // An empty id would name the Projects folder itself and ".." its parent. Since
    // deleteProjectFolder removes whatever this returns, either could take far more than one
    // project with it.
    if (projectID.empty() || !files::isSafeFileName(projectID) || projectID == "." || projectID == "..")
        return std::nullopt;
    return projectsFolder() + "/" + projectID;
}

// A refusal or a failed removal is only logged. Callers get no result and refresh the list
// afterwards to show what is really there.
void deleteProjectFolder(const std::string& projectID) {
    auto folder = projectFolder(projectID);
    if (!folder) {
        foundation::logMessage("a project with an unsafe identifier is not deleted");
        return;
    }
    if (auto removed = files::removeItem(*folder); !removed.ok())
        foundation::logMessage("the project's folder cannot be removed: " + removed.error().message);
}

size_t utf16Length(std::string_view text) {
    size_t units = 0;
    for (char32_t c : foundation::utf8::decode(text))
        units += c >= 0x10000 ? 2 : 1;
    return units;
}

// Every clip of the lists whose own kind is the list's takes the new project id.
void giveClipsProjectID(MNTVideoProject& project, const std::string& id) {
    // The lambda is generic because the lists hold different clip classes. Empty entries and clips
    // whose type differs from the list's are passed over and keep their old id.
    auto give = [&](const auto& clips, int32_t kind) {
        for (auto& clip : clips)
            if (clip && clip->type() == kind)
                clip->setProjectID(id);
    };
    give(project.videoClips(), MNTClipTypeVideo);
    give(project.soundFXClips(), MNTClipTypeSound);
    give(project.musicClips(), MNTClipTypeMusic);
    give(project.voiceClips(), MNTClipTypeVoice);
    give(project.videoFXclips(), MNTClipTypeVideoEffect);
    give(project.textClips(), MNTClipTypeText);
    give(project.imageClips(), MNTClipTypeImage);
    // The overlay is a single clip outside the lists and may be missing.
    if (auto overlay = project.overlayClip())
        overlay->setProjectID(id);
}

// The font set here is the older one; callers that want the current app font, such as the notice's
// buttons, set it again afterwards.
std::shared_ptr<ui::Button> plainButton(const std::string& title, double fontSize, const std::string& testId) {
    auto b = ui::View::make<ui::Button>();
    b->setTitle(title);
    b->setTitleColor(mntstyle::appColor(1));
    b->titleLabel()->setFont(oldFont(fontSize));
    b->setTestId(testId);
    return b;
}

std::shared_ptr<ui::Label> plainLabel(const std::string& text, const ui::Font& font, const ui::Color& color) {
    auto l = ui::View::make<ui::Label>();
    l->setText(text);
    l->setFont(font);
    l->setTextColor(color);
    l->setTextAlignment(ui::TextAlignment::Center);
    return l;
}

// The list fades out over its lowest part (the view layer has no alpha masks: a gradient of the
// screen's black lies over it instead).
class FadeView : public ui::View {
public:
    using View::View;
    // Nothing is darkened down to 85 percent of the height, then black rises to 0.6 opacity at 99
    // percent and stays there. In a view 400 points high the fade begins at 340 and is full at
    // 396.
    void draw(ui::Canvas& canvas, const ui::Rect&) override {
        auto b = bounds();
        canvas.paint([&](cairo_t* cr) {
            cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, b.size.height);
            cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0);
            cairo_pattern_add_color_stop_rgba(g, 0.85, 0, 0, 0, 0);
            cairo_pattern_add_color_stop_rgba(g, 0.99, 0, 0, 0, 0.6);
            cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.6);
            cairo_rectangle(cr, 0, 0, b.size.width, b.size.height);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            // cairo_set_source takes its own reference, so this releases just the one from
            // creating the pattern; without it each draw would leak a pattern.
            cairo_pattern_destroy(g);
        });
    }
};

// Like freeSpaceProvider, an empty function means the real source is used; checkTermsVersion picks
// between the two.
std::function<void(std::function<void(int32_t, std::optional<foundation::Error>)>)>& termsVersionSource() {
    static std::function<void(std::function<void(int32_t, std::optional<foundation::Error>)>)> source;
    return source;
}

}  // namespace

void MNTProjectsViewController::setFreeDiskSpaceProviderForTesting(std::function<uint64_t()> provider) { freeSpaceProvider() = std::move(provider); }

void MNTProjectsViewController::setTermsVersionSourceForTesting(
    std::function<void(std::function<void(int32_t, std::optional<foundation::Error>)>)> source) {
    termsVersionSource() = std::move(source);
}

// Adds up the sizes of the regular files in the folder and all its subfolders: files of 3 and 5
// bytes plus a subfolder holding 2 bytes give 10. A folder that cannot be listed counts as 0, and
// so does an entry that cannot be examined.
uint64_t MNTProjectsViewController::folderContentsSize(const std::string& folder) {
    uint64_t total = 0;
    auto names = files::listDirectory(folder);
    if (!names)
        return 0;
    for (auto& name : *names) {
        std::string path = folder + "/" + name;
        struct stat st {};
        // lstat looks at a link itself, so linked files are not counted and a link back to a
        // parent folder cannot make the recursion endless.
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            total += folderContentsSize(path);
        else if (S_ISREG(st.st_mode))
            total += uint64_t(st.st_size);
    }
    return total;
}

MNTProjectsViewController::MNTProjectsViewController() = default;

// ---- Set-up and layout -------------------------------------------------------------------

void MNTProjectsViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    // Made once and shared by the cards and the share screen, so it must exist before any of them
    // is presented.
    m_transition = std::make_shared<MNTCustomTransitioningDelegate>();
    view()->setBackgroundColor(ui::Color::black());
    view()->setTestId("gallery");
    // The order of the ratios matters: ratioButtonTapped uses a button's tag as the index into
    // this list.
    m_ratios = MNTContentManager::canvasRatios();
    calculateCollectionViewCellSize();
    buildViews();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_doubleTap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
        // The handler may be called for other states of the gesture too; acting on Ended alone
        // opens the rename alert once.
        if (self && g.state() == ui::GestureState::Ended)
            self->didDoubleTapCollectionView(g.locationInView(self->m_collectionView.get()));
    });
    m_doubleTap->setNumberOfTapsRequired(2);
    // Touches must still reach the cells, or the list's selection and the buttons in the cells
    // would suffer from the recognizer.
    m_doubleTap->setCancelsTouchesInView(false);
    // The list's own tap selects the cell on the first tap; both go on to the second.
    m_doubleTap->shouldRecognizeSimultaneously = [](ui::GestureRecognizer&, ui::GestureRecognizer&) { return true; };
    m_collectionView->addGestureRecognizer(m_doubleTap);
}

// Views are added from back to front, so the notice ends up above everything else. Several start
// with alpha 0: the first viewDidAppear reveals the buttons and the start panel's contents, and
// the logo animations reveal the list. Most frames are left to viewDidLayoutSubviews, while the
// logo's parts have fixed places inside their 200 by 88 box.
void MNTProjectsViewController::buildViews() {
    auto root = view();
    bool pad = ui::Screen::main().idiom == ui::Screen::Idiom::Pad;
    m_background = ui::View::make<ui::ImageView>();
    m_background->setImage(mntpictures::imageNamed(pad ? "ProjectsScreenBackgroundIPad" : "ProjectsScreenBackgroundIPhone"));
    m_background->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_background->setClipsToBounds(true);
    m_background->setAlpha(0.7);
    root->addSubview(m_background);

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Turns a member function into a button handler that holds the controller weakly. The
    // controller owns the buttons, so a strong reference would form a cycle.
    auto on = [weak](void (MNTProjectsViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock()))
                ((*self).*action)();
        };
    };
    m_infoButton = plainButton(localized("INFO"), 16, "gallery.info");
    m_infoButton->titleLabel()->setTextAlignment(ui::TextAlignment::Left);
    m_infoButton->setContentEdgeInsets({ 0, 10, 0, 0 });
    m_infoButton->setAlpha(0);
    m_infoButton->addTarget(ui::ControlEventTouchUpInside, on(&MNTProjectsViewController::infoButtonTapped));
    root->addSubview(m_infoButton);
    m_helpButton = plainButton(localized("HELP"), 16, "gallery.help");
    m_helpButton->titleLabel()->setTextAlignment(ui::TextAlignment::Right);
    m_helpButton->setContentEdgeInsets({ 0, 0, 0, 10 });
    m_helpButton->setAlpha(0);
    m_helpButton->addTarget(ui::ControlEventTouchUpInside, on(&MNTProjectsViewController::faqButtonTapped));
    root->addSubview(m_helpButton);

    m_collectionView = ui::View::make<ui::CollectionView>();
    m_collectionView->setTestId("gallery.list");
    m_collectionView->layout().minimumLineSpacing = 0;
    m_collectionView->layout().minimumInteritemSpacing = 0;
    m_collectionView->layout().sectionInset = {};
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->setAlwaysBounceVertical(true);
    m_collectionView->setAlpha(0);
    m_collectionView->registerClass<MNTVideoProjectCollectionViewCell>(MNTVideoProjectCollectionViewCell::kReuseIdentifier);
    auto self = std::static_pointer_cast<MNTProjectsViewController>(shared_from_this());
    m_collectionView->setDataSource(self);
    m_collectionView->setCollectionDelegate(self);
    root->addSubview(m_collectionView);
    m_fadeMask = ui::View::make<FadeView>();
    // The fade has the same frame as the list and lies above it; if it took touches, the list
    // could not be scrolled or tapped.
    m_fadeMask->setUserInteractionEnabled(false);
    m_fadeMask->setAlpha(0);
    root->addSubview(m_fadeMask);

    m_logo = ui::View::make();
    m_logo->setUserInteractionEnabled(false);
    m_logo->setTestId("gallery.logo");
    m_logoImage = ui::View::make<ui::ImageView>(ui::Rect::make(75, 0, 50, 50));
    m_logoImage->setImage(mntpictures::logo());
    m_logo->addSubview(m_logoImage);
    // The app's name is looked up as it stands, without capitals added.
    m_logoTitle = plainLabel(MNTConstants::getLocalizedString1("MONTARO"), oldFont(33), mntstyle::appColor(1));
    m_logoTitle->setFrame(ui::Rect::make(0, 50, 200, 38));
    m_logo->addSubview(m_logoTitle);
    m_selectLabel = plainLabel(localized("SELECT A PROJECT TO EDIT"), oldFont(16), mntstyle::appColor(0));
    // Shares the title's frame on purpose: the two texts replace each other by alpha in
    // animateLogoUp and animateLogoDown, so one of them is normally hidden.
    m_selectLabel->setFrame(ui::Rect::make(0, 50, 200, 38));
    m_selectLabel->setAlpha(0);
    m_logo->addSubview(m_selectLabel);
    root->addSubview(m_logo);

    m_startPanel = ui::View::make();
    m_startPanel->setTestId("gallery.startPanel");
    m_startTitle = plainLabel(localized("PICK A PROJECT SIZE TO GET STARTED"), oldFont(16), mntstyle::appColor(0));
    m_startTitle->setAlpha(0);
    m_startPanel->addSubview(m_startTitle);
    m_ratioRow = ui::View::make();
    m_ratioRow->setAlpha(0);
    m_startPanel->addSubview(m_ratioRow);
    // These strings are the lookup keys as well, line breaks included, so changing a break changes
    // the key. The leading break keeps the first line free for the outline laid over the top of
    // the button.
    const char* titles[] = { "\nLANDSCAPE\n(16 x 9)", "\nSQUARE\n(1 x 1)", "\nPORTRAIT\n(9 x 16)" };
    const char* ids[] = { "gallery.landscape", "gallery.square", "gallery.portrait" };
    // The tag ties several lists together: the titles and test ids here, the outline pictures, the
    // outline sizes in layoutStartPanel and the entries of m_ratios. They must keep the same
    // order.
    for (int tag = 0; tag < 3; ++tag) {
        auto b = plainButton(localized(titles[tag]), 16, ids[tag]);
        b->titleLabel()->setNumberOfLines(0);
        b->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
        b->setTag(tag);
        b->addTarget(ui::ControlEventTouchUpInside, [weak, tag](ui::Control&) {
            if (auto s = std::static_pointer_cast<MNTProjectsViewController>(weak.lock()))
                s->ratioButtonTapped(tag);
        });
        auto outline = ui::View::make<ui::ImageView>();
        outline->setImage(mntpictures::ratioOutline(tag));
        outline->setContentMode(ui::ContentMode::Center);
        // layoutStartPanel finds the outline by this tag. It has to differ from the buttons' own
        // tags 0 to 2, as a search by tag may also match the button itself.
        outline->setTag(10);
        b->addSubview(outline);
        m_ratioRow->addSubview(b);
        m_ratioButtons[tag] = b;
    }
    root->addSubview(m_startPanel);

    m_notice = ui::View::make();
    m_notice->setBackgroundColor(mntstyle::appColor(3));
    m_notice->setTestId("gallery.notice");
    m_noticeText = plainLabel(localized("We've updated our Privacy Policy and Terms of Use statements to make them clearer and to address some "
                                        "new privacy laws in Europe. Tap accept to let us know you're OK with updates."),
                              mntstyle::appFont(14), mntstyle::appColor(0));
    // The text area is a fixed 55 points high in layoutNotice, so the lines are limited here and
    // the font may shrink below.
    m_noticeText->setNumberOfLines(5);
    // The statement's text fits its 55 points in the app's font by shrinking a little.
    m_noticeText->setAdjustsFontSizeToFitWidth(true);
    m_noticeText->setMinimumScaleFactor(0.6);
    m_notice->addSubview(m_noticeText);
    m_learnMore = plainButton(localized("Learn more"), 16, "gallery.learnMore");
    m_learnMore->titleLabel()->setFont(mntstyle::appFont(16));
    m_learnMore->setBorderWidth(1);
    m_learnMore->setBorderColor(mntstyle::appColor(1));
    m_learnMore->setCornerRadius(5);
    m_learnMore->addTarget(ui::ControlEventTouchUpInside, on(&MNTProjectsViewController::tappedBottomNotificationDetailButton));
    m_notice->addSubview(m_learnMore);
    m_accept = plainButton(localized("Accept"), 16, "gallery.accept");
    m_accept->titleLabel()->setFont(mntstyle::appFont(16));
    m_accept->setBackgroundColor(mntstyle::appColor(1));
    m_accept->setTitleColor(mntstyle::appColor(3));
    m_accept->setCornerRadius(5);
    m_accept->addTarget(ui::ControlEventTouchUpInside, on(&MNTProjectsViewController::tappedBottomNotificationAcceptButton));
    m_notice->addSubview(m_accept);
    root->addSubview(m_notice);
}

// The raised logo ends at 15 + 88 = 103 points below the top inset, so the list begins 2 points
// under it.
double MNTProjectsViewController::listTop() const { return topInset() + 105; }

void MNTProjectsViewController::viewDidLayoutSubviews() {
    auto b = view()->bounds();
    m_background->setFrame(b);
    m_infoButton->setFrame(ui::Rect::make(0, topInset(), 85, 50));
    m_helpButton->setFrame(ui::Rect::make(b.size.width - 85, topInset(), 85, 50));
    // The order counts: the start panel reads the notice's frame, and the list reads the start
    // panel's. Swapping them would lay the list out from old positions.
    layoutNotice();
    layoutStartPanel();
    double top = listTop();
    // On a very low screen the panel can reach above the list's top; the list then gets a height
    // of 0 instead of a negative one.
    ui::Rect list = ui::Rect::make(0, top, b.size.width, std::max(0.0, m_startPanel->frame().origin.y - top));
    m_collectionView->setFrame(list);
    m_fadeMask->setFrame(list);
    layoutLogo();
}

// m_logoUp alone decides the place, so a layout pass during or after an animation puts the logo
// where the last animation meant it to be.
void MNTProjectsViewController::layoutLogo() {
    auto b = view()->bounds();
    if (m_logoUp)
        m_logo->setFrame(ui::Rect::make(b.midX() - 100, topInset() + 15, 200, 88));
    else
        m_logo->setFrame(ui::Rect::make(b.midX() - 100, b.midY() - 44, 200, 88));
}

void MNTProjectsViewController::layoutNotice() {
    auto b = view()->bounds();
    bool pad = ui::Screen::main().idiom == ui::Screen::Idiom::Pad;
    double width = pad ? 400 : b.size.width;
    double height = kNoticeHeight + bottomInset();
    // A hidden notice keeps its full size and waits just below the lower edge, which lets it slide
    // in and out by its y position alone.
    double y = m_noticeVisible ? b.size.height - height : b.size.height;
    m_notice->setFrame(ui::Rect::make(b.midX() - width / 2, y, width, height));
    m_noticeText->setFrame(ui::Rect::make(10, 5, width - 20, 55));
    double buttonsY = height - bottomInset() - 10 - 30;
    // At a width of 400 the first button is 180 wide and runs from 10 to 190. The second starts at
    // 200 and is 400 - 30 - 180 = 190 wide, which leaves 10 points at each side and between them.
    double learnWidth = width * 0.45;
    m_learnMore->setFrame(ui::Rect::make(10, buttonsY, learnWidth, 30));
    m_accept->setFrame(ui::Rect::make(10 + learnWidth + 10, buttonsY, width - 30 - learnWidth, 30));
}

void MNTProjectsViewController::layoutStartPanel() {
    auto b = view()->bounds();
    // With the notice up, the panel ends 10 points above it. The bottom inset is then already part
    // of the notice's height, so it is taken off only in the other case.
    double bottom = m_noticeVisible ? m_notice->frame().origin.y - 10 : b.size.height - bottomInset();
    m_startPanel->setFrame(ui::Rect::make(0, bottom - kStartPanelHeight, b.size.width, kStartPanelHeight));
    m_startTitle->setFrame(ui::Rect::make(0, 0, b.size.width, 20));
    m_ratioRow->setFrame(ui::Rect::make(b.midX() - 150, 30, 300, 60));
    // Sizes by tag: landscape, square, portrait. The x position centres them in a button 100
    // points wide, so the landscape outline starts at 50 - 16 = 34.
    static const ui::Size outlines[] = { { 32, 18 }, { 18, 18 }, { 10, 18 } };
    for (int tag = 0; tag < 3; ++tag) {
        auto& button = m_ratioButtons[tag];
        button->setFrame(ui::Rect::make(tag * 100, 0, 100, 60));
        if (auto* outline = button->viewWithTag(10))
            outline->setFrame(ui::Rect::make(50 - outlines[tag].width / 2, 0, outlines[tag].width, outlines[tag].height));
    }
}

// The cell size depends on the screen's shape, so the list is reloaded as well as laid out again.
void MNTProjectsViewController::viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) {
    MNTBaseViewController::viewWillTransitionToSize(size, coordinator);
    calculateCollectionViewCellSize();
    view()->setNeedsLayout();
    m_collectionView->reloadData();
}

// Gives the size as if the device were held upright, so a project's player size does not depend on
// how it is held. The insets are taken off only when the screen really is upright; otherwise the
// sides are just swapped.
ui::Size MNTProjectsViewController::calculatePortraitViewSize() const {
    ui::Size s = ui::Screen::main().size;
    if (s.height > s.width)
        return { s.width, s.height - topInset() - bottomInset() };
    return { s.height, s.width };
}

void MNTProjectsViewController::calculateCollectionViewCellSize() {
    ui::Size s = ui::Screen::main().size;
    // Tall screens get one column and others two. A 390 by 844 screen passes, as 844 is at least
    // 585, and gets cells 390 wide and about 110 high. A 768 by 1024 screen does not reach 1152
    // and gets cells 384 wide and 108 high.
    m_cellWidth = s.height >= 1.5 * s.width ? s.width : s.width / 2;
    m_cellHeight = m_cellWidth * 9 / 16 * 0.5;
}

// ---- Appearance --------------------------------------------------------------------------

void MNTProjectsViewController::viewDidAppear(bool animated) {
    MNTBaseViewController::viewDidAppear(animated);
    // The opening animation runs once, and its completion does the first load of the list. Later
    // appearances do not reload here; the actions that change projects call refreshTable
    // themselves.
    if (!m_startUpAnimationsShown) {
        m_startUpAnimationsShown = true;
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        ui::Animator::animate(0.7, 2.0, ui::AnimationOptionNone, [weak] {
            if (auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock())) {
                self->m_infoButton->setAlpha(1);
                self->m_helpButton->setAlpha(1);
                self->m_startTitle->setAlpha(1);
                self->m_ratioRow->setAlpha(1);
            }
        }, [weak](bool) {
            if (auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock()))
                self->refreshTable();
        });
    }
    // These run at each appearance, also when a presented screen has closed, so leftover exports
    // go and the terms are checked again.
    emptyExportFolder();
    askPermissionForRemoteNotificaitons();
    checkTermsVersion();
    // Set before the waiting tasks run, so a task that calls whenShown again is run at once
    // instead of being queued. The queue is moved out first, because such calls must not change
    // the vector being walked.
    m_appeared = true;
    auto pending = std::move(m_whenShown);
    m_whenShown.clear();
    for (auto& task : pending)
        task();
}

// Before the first appearance the task waits for viewDidAppear; after it, the task runs inside
// this call. The flag is not cleared here when the screen is covered later.
void MNTProjectsViewController::whenShown(std::function<void()> task) {
    if (m_appeared)
        task();
    else
        m_whenShown.push_back(std::move(task));
}

// Removes everything directly inside the export folder, subfolders included, and keeps the folder
// itself. Failures are passed over, since the next appearance tries again.
void MNTProjectsViewController::emptyExportFolder() {
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setBool(kDeleteExportedVideosKey, false);
    (void)defaults.synchronize();
    std::string folder = MNTConstants::getApplicationExportDirectory();
    auto names = files::listDirectory(folder);
    if (!names)
        return;
    for (auto& name : *names)
        (void)files::removeItem(folder + "/" + name);
}

void MNTProjectsViewController::checkTermsVersion() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The answer may come after the gallery has gone, so it holds the controller weakly and does
    // nothing then.
    auto answer = [weak](int32_t version, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
        if (!self)
            return;
        // Stays 0 when nothing is stored or the stored text is no number, so a user who never
        // accepted sees the notice for any version from 1 up.
        int64_t accepted = 0;
        std::string stored;
        if (sys::keychain::defaultStore()->read({ kKeychainService, kTermsAcceptedVersionKey }, stored) == sys::keychain::kSuccess)
            accepted = std::atoll(stored.c_str());
        // An error or a version of -1 counts as no answer and hides the notice. With 3 stored, an
        // answer of 4 shows it and an answer of 3 does not.
        if (!error && version != -1 && accepted < version) {
            // Kept for storeLatestPrivacyPolicyAndTouAcceptVersionToKeychain, which writes this
            // number when the user accepts.
            self->m_latestVersion = version;
            self->toggleBottomNotificationviewVisible(true, false);
        } else {
            self->toggleBottomNotificationviewVisible(false, false);
        }
    };
    if (termsVersionSource())
        termsVersionSource()(answer);
    else
        MNTContentManager::getPrivacyPolicyAndToUVersionWithCompletionBlock(answer);
}

void MNTProjectsViewController::toggleBottomNotificationviewVisible(bool visible, bool animated) {
    // Recorded even when the view is not loaded yet, so the first layout already places the notice
    // correctly.
    m_noticeVisible = visible;
    if (!isViewLoaded())
        return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Repeats the bottom-up part of viewDidLayoutSubviews, so that the notice, the panel and the
    // list move together in one animation. A change to the list's frame there has to be made here
    // too.
    auto move = [weak] {
        if (auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock())) {
            self->layoutNotice();
            self->layoutStartPanel();
            double top = self->listTop();
            ui::Rect list = ui::Rect::make(0, top, self->view()->bounds().size.width, std::max(0.0, self->m_startPanel->frame().origin.y - top));
            self->m_collectionView->setFrame(list);
            self->m_fadeMask->setFrame(list);
        }
    };
    if (animated)
        ui::Animator::animate(0.25, move);
    else
        ui::Animator::performWithoutAnimation(move);
}

void MNTProjectsViewController::storeLatestPrivacyPolicyAndTouAcceptVersionToKeychain() {
    auto store = sys::keychain::defaultStore();
    sys::keychain::Query query { kKeychainService, kTermsAcceptedVersionKey };
    std::string value = std::to_string(m_latestVersion);
    // An update works only on an existing entry, so the first acceptance falls through to add. Any
    // other failure is logged, and the notice then comes back at the next check because the stored
    // version is still the old one.
    auto status = store->update(query, value);
    if (status == sys::keychain::kItemNotFound)
        status = store->add(query, value, sys::keychain::Accessibility::AfterFirstUnlock);
    if (status != sys::keychain::kSuccess)
        foundation::logFormat("the accepted terms version cannot be stored (%d)", int(status));
}

void MNTProjectsViewController::tappedBottomNotificationDetailButton() {
    toggleBottomNotificationviewVisible(false, true);
    // The version counts as accepted when the statement is opened, before anything is read.
    presentCard(MNTTermsAndPrivacyViewController::init());
    storeLatestPrivacyPolicyAndTouAcceptVersionToKeychain();
}

void MNTProjectsViewController::tappedBottomNotificationAcceptButton() {
    // The notice goes away before the version is stored, so the user does not wait for the
    // keychain.
    toggleBottomNotificationviewVisible(false, true);
    storeLatestPrivacyPolicyAndTouAcceptVersionToKeychain();
}

void MNTProjectsViewController::infoButtonTapped() { presentCard(MNTInfoViewController::init()); }

void MNTProjectsViewController::faqButtonTapped() {
    auto help = MNTWebViewController::initWithTitle("HELP", foundation::Settings::shared().stringValue("site.helpURL", "https://montaro.invalid/help"));
    presentCard(help);
    MNTAnalyticsManager::sharedManager().logEvent("FAQ Button Tapped");
}

// ---- The list ----------------------------------------------------------------------------

void MNTProjectsViewController::refreshTable() {
    MNTVideoProjectHandler::getProjectsWithCompletionBlock(
        [this](std::optional<std::vector<std::shared_ptr<MNTVideoProject>>> projects, std::optional<foundation::Error>) {
            if (projects && !projects->empty()) {
                m_projects = *projects;
                m_collectionView->reloadData();
                animateLogoUp();
            } else {
                m_projects.clear();
                animateLogoDown();
            }
        });
}

void MNTProjectsViewController::animateLogoUp() {
    // Set before the animation, because layoutLogo inside the block reads it to find the new
    // place.
    m_logoUp = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::Animator::animate(0.7, [weak] {
        if (auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock())) {
            self->m_logoTitle->setAlpha(0);
            self->m_selectLabel->setAlpha(1);
            self->layoutLogo();
        }
    }, [weak](bool) {
        auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
        if (!self)
            return;
        ui::Animator::animate(0.3, [weak] {
            if (auto s = std::static_pointer_cast<MNTProjectsViewController>(weak.lock()))
            {
                // The list is checked when the second step starts, not when the animation was
                // asked for. After the picker finishes, this runs while there may be no listed
                // project yet, and the list must then stay hidden.
                s->m_collectionView->setAlpha(s->m_projects.empty() ? 0 : 1);
                s->m_fadeMask->setAlpha(s->m_collectionView->alpha());
            }
        });
    });
}

// Plays animateLogoUp backwards: the list fades first and the logo moves afterwards, so the two do
// not cross.
void MNTProjectsViewController::animateLogoDown() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::Animator::animate(0.3, [weak] {
        if (auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock())) {
            self->m_collectionView->setAlpha(self->m_projects.empty() ? 0 : 1);
            self->m_fadeMask->setAlpha(self->m_collectionView->alpha());
        }
    }, [weak](bool) {
        auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
        if (!self)
            return;
        // Changed only after the list has faded; a layout pass before that would otherwise make
        // the logo jump down over the list.
        self->m_logoUp = false;
        ui::Animator::animate(0.7, [weak] {
            if (auto s = std::static_pointer_cast<MNTProjectsViewController>(weak.lock())) {
                s->m_logoTitle->setAlpha(1);
                s->m_selectLabel->setAlpha(0);
                s->layoutLogo();
            }
        });
    });
}

int MNTProjectsViewController::numberOfItems(ui::CollectionView&, int) { return int(m_projects.size()); }

// Under a minute the seconds are rounded to a whole number: 45.4 gives "45 seconds". From 60 on it
// gives minutes as a decimal fraction, so 90 seconds reads "1.50 minutes" and not 1:30. Text
// beyond the 63 characters that fit is cut off.
std::string MNTProjectsViewController::lengthText(double seconds) {
    char text[64];
    if (seconds < 60)
        std::snprintf(text, sizeof text, "%0.0f %s", seconds, localized("seconds").c_str());
    else
        std::snprintf(text, sizeof text, "%0.2f %s", seconds / 60, localized("minutes").c_str());
    return text;
}

std::shared_ptr<ui::CollectionViewCell> MNTProjectsViewController::cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    auto cell = std::static_pointer_cast<MNTVideoProjectCollectionViewCell>(cv.dequeueReusableCell(MNTVideoProjectCollectionViewCell::kReuseIdentifier, ip));
    // The list may ask for a row of an earlier load after m_projects has shrunk; it then gets a
    // cell without new content rather than a read past the end.
    if (ip.item < 0 || size_t(ip.item) >= m_projects.size())
        return cell;
    auto& project = m_projects[size_t(ip.item)];
    if (auto thumbnail = project->thumbnailImage())
        cell->thumbnailImageView()->setImage(UIImageExtras::nrv_imageWithAlpha(*thumbnail, 0.5));
    // The cell carries the id, and its buttons act by that id. They still reach the right project
    // when the rows have moved since.
    cell->setProjectID(project->projectID());
    cell->setProjectName(project->name().value_or(""));
    cell->setDelegate(std::static_pointer_cast<MNTProjectsViewController>(shared_from_this()));
    cell->videoLengthLabel()->setText(lengthText(project->duration().seconds()));
    cell->setTestId("gallery.cell." + std::to_string(ip.item));
    return cell;
}

// Works the size out again at each request, so it fits the screen's present shape without waiting
// for viewWillTransitionToSize.
std::optional<ui::Size> MNTProjectsViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    calculateCollectionViewCellSize();
    return ui::Size { m_cellWidth, m_cellHeight };
}

void MNTProjectsViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    double y = scrollView.contentOffset().y;
    // Thumbnails drift by a tenth of the scroll distance, which makes them seem to lie deeper than
    // the list: scrolling by 40 points moves them by 4. The last offset is kept so that each call
    // adds just the new part.
    double shift = (y - m_lastYLocation) / 10;
    for (auto& visible : m_collectionView->visibleCells()) {
        auto cell = std::static_pointer_cast<MNTVideoProjectCollectionViewCell>(visible);
        auto frame = cell->thumbnailImageView()->frame();
        frame.origin.y += shift;
        cell->thumbnailImageView()->setFrame(frame);
    }
    m_lastYLocation = y;
}

// ---- Rename ------------------------------------------------------------------------------

bool MNTProjectsViewController::textFieldShouldChangeCharacters(const std::string& text, size_t start, size_t length, const std::string& replacement) {
    // The range is in bytes of the UTF-8 text. Comparing length with what is left after start
    // avoids adding the two, which could overflow, and the first test keeps that subtraction from
    // wrapping.
    if (start > text.size() || length > text.size() - start)
        return false;
    std::string result = text.substr(0, start) + replacement + text.substr(start + length);
    // The finished text is measured, not the typed part, so replacing a selection works even in a
    // full field. A result of 15 units is allowed and one of 16 is refused.
    return utf16Length(result) <= kLongestName;
}

void MNTProjectsViewController::didDoubleTapCollectionView(const ui::Point& point) {
    auto ip = m_collectionView->indexPathForItemAtPoint(point);
    if (!ip || ip->item < 0 || size_t(ip->item) >= m_projects.size())
        return;
    auto frame = m_collectionView->frameForItem(*ip);
    // Only the upper half of a cell starts a rename. In a cell 110 points high, a double tap 60
    // points below its top is ignored.
    if (point.y - frame.origin.y > frame.size.height / 2)
        return;
    presentRenameAlert(ip->item);
}

// The caller must pass a valid row, as didDoubleTapCollectionView checks. The project itself is
// captured, so the new name reaches the right one even if the list reloads while the alert is
// open; the row serves only to update what is on screen.
void MNTProjectsViewController::presentRenameAlert(int item) {
    auto project = m_projects[size_t(item)];
    auto alert = ui::AlertController::make(localized("Name this project"), "");
    alert->addTextField([project](ui::TextField& field) {
        field.setText(project->name().value_or(""));
        field.setPlaceholder(localized("Project name"));
        field.shouldChangeText = [](ui::TextInputView& input, size_t start, size_t length, const std::string& replacement) {
            return textFieldShouldChangeCharacters(input.text(), start, length, replacement);
        };
    });
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The alert owns its actions, so a strong reference from the action back to the alert would
    // keep both alive.
    std::weak_ptr<ui::AlertController> weakAlert = alert;
    alert->addAction(ui::AlertAction::make(localized("OK"), ui::AlertActionStyle::Default, [weak, weakAlert, project, item](const ui::AlertAction&) {
        auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
        auto alert = weakAlert.lock();
        if (!self || !alert)
            return;
        auto& field = alert->textFields().front();
        field->resignFirstResponder();
        std::string name = field->text();
        // An empty field removes the name instead of storing an empty one; the cell shows an empty
        // text either way.
        project->setName(name.empty() ? std::nullopt : std::optional<std::string>(name));
        // A row that has been scrolled away may have no cell; its name is then read from the
        // project when the cell is next filled.
        if (auto cell = std::static_pointer_cast<MNTVideoProjectCollectionViewCell>(self->m_collectionView->cellForItem(ui::IndexPath::make(item))))
            cell->setProjectName(name);
        self->m_collectionView->deselectItem(ui::IndexPath::make(item), true);
        // The cell already shows the new name, so nothing waits for the save.
        MNTVideoProjectHandler::saveVideoProject(project, [](bool) {});
    }));
    m_renameAlert = alert;
    presentViewController(alert, true);
}

// ---- New project -------------------------------------------------------------------------

void MNTProjectsViewController::ratioButtonTapped(int tag) {
    // The ratios come from the content manager and may be fewer than the three buttons; a tag
    // without an entry does nothing.
    if (tag < 0 || size_t(tag) >= m_ratios.size())
        return;
    m_selectedCanvasRatio = m_ratios[size_t(tag)];
    ui::Size portrait = calculatePortraitViewSize();
    // loadForOpening takes the same 320 points off the height, so a project is fitted to the same
    // space when created and when reopened. Change both together. The result may be empty, which
    // the picker's finished callback tests.
    m_createdProject = MNTVideoProjectHandler::createVideoProjectWithRatio(m_selectedCanvasRatio, { portrait.width, portrait.height - 320 });
    auto picker = MNTAssetPickerController::initWithVideoProject(m_createdProject, "video");
    picker->setPickerDelegate(std::static_pointer_cast<MNTProjectsViewController>(shared_from_this()));
    presentCard(picker);
}

// The steps are chained: the picker closes, the project is saved, it is prepared, and then the
// editor opens. The overlay stays up from here until the end of the chain.
void MNTProjectsViewController::assetPickerControllerFinishedPickingAssets(MNTAssetPickerController&) {
    animateLogoUp();
    ui::ProgressOverlay::showWithStatus(localized("CREATING NEW PROJECT"));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    dismissViewControllerAnimated(true, [weak] {
        auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
        if (!self)
            return;
        // The local copy is passed on through the callbacks, so the project stays alive even if
        // m_createdProject changes while they are running.
        auto project = self->m_createdProject;
        if (!project) {
            ui::ProgressOverlay::showError("Can't create new project");
            return;
        }
        MNTVideoProjectHandler::saveVideoProject(project, [weak, project](bool) {
            project->prepareWithCompletionBlock([weak, project](const std::optional<foundation::Error>&) {
                // The gallery is looked up again here, since it may have gone while the project
                // was being saved and prepared.
                auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
                if (!self)
                    return;
                ui::ProgressOverlay::dismiss();
                self->openEditorWithProject(project);
            });
        });
    });
}

void MNTProjectsViewController::assetPickerControllerCanceled(MNTAssetPickerController&) {
    // The new project's first save may still be writing: the folder goes once it has, so the
    // save cannot leave a half-made project behind.
    if (auto project = m_createdProject) {
        // The id is copied out so that the callback can delete the folder without needing the
        // project or this controller.
        std::string projectID = project->projectID();
        MNTVideoProjectHandler::saveVideoProject(project, [projectID](bool) { deleteProjectFolder(projectID); });
    }
    m_createdProject.reset();
    dismissViewControllerAnimated(true);
}

// Common entry for the picker, info, help and terms screens, so they share one style and one
// transition. The editor and the share screen are presented separately.
void MNTProjectsViewController::presentCard(const std::shared_ptr<ui::ViewController>& screen) {
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    screen->setTransitioningDelegate(m_transition);
    presentViewController(screen, true);
}

void MNTProjectsViewController::openEditorWithProject(const std::shared_ptr<MNTVideoProject>& project, std::function<void()> presented) {
    // Kept in a member because leaveEditor compares it with the presented screen; the delegate
    // callback releases it when the user leaves.
    m_editor = MNTVideoProjectEditViewController::initWithVideoProject(project);
    m_editor->setDelegate(std::static_pointer_cast<MNTProjectsViewController>(shared_from_this()));
    presentViewController(m_editor, true, std::move(presented));
}

// Returns false without keeping whenClosed when the editor is not the screen on top of the
// gallery, so the caller must then go on by itself.
bool MNTProjectsViewController::leaveEditor(std::function<void()> whenClosed) {
    if (!m_editor || presentedViewController() != m_editor)
        return false;
    // Stored before the back button is triggered, because the editor may report its leaving before
    // that call returns.
    m_whenEditorClosed = std::move(whenClosed);
    m_editor->backButtonTapped();
    return true;
}

void MNTProjectsViewController::videoEditViewControllerCancelledWithVideoProject(MNTVideoProjectEditViewController&,
                                                                                const std::shared_ptr<MNTVideoProject>& project) {
    // Its save completed before the editor left, so nothing writes into the folder afterwards.
    if (project && project->videoClipCount() == 0)
        deleteProjectFolder(project->projectID());
    // The folder of a project without video clips is removed before the list is refreshed, or the
    // reload could still find it. The closing callback is posted to the main queue, so it runs
    // after this method has returned.
    m_editor.reset();
    refreshTable();
    if (auto closed = std::move(m_whenEditorClosed))
        dispatch::asyncMain(std::move(closed));
}

// ---- Open, share, clone, delete ----------------------------------------------------------

std::shared_ptr<MNTVideoProject> MNTProjectsViewController::loadForOpening(const std::string& projectID) {
    // Gives nothing when the project cannot be loaded, and editProject and shareProject both turn
    // that into a message and a refresh. The project still has to be prepared before it is shown.
    auto project = MNTVideoProjectHandler::loadVideoProjectWithProjectID(projectID);
    if (!project)
        return nullptr;
    ui::Size portrait = calculatePortraitViewSize();
    // The player size is worked out anew for this screen. A project without a canvas ratio keeps
    // the size it was loaded with.
    if (auto ratio = project->canvasRatio())
        project->setVideoPlayerSize(MNTConstants::calculatePlayerViewSizeForCanvasRatio(ratio->ratioUnitsArray(), { portrait.width, portrait.height - 320 }));
    return project;
}

void MNTProjectsViewController::videoProjectCollectionViewCellEditButtonTapped(MNTVideoProjectCollectionViewCell& cell) { editProject(cell.projectID()); }
void MNTProjectsViewController::videoProjectCollectionViewCellDuplicateButtonTapped(MNTVideoProjectCollectionViewCell& cell) { cloneProject(cell.projectID()); }
void MNTProjectsViewController::videoProjectCollectionViewCellDeleteButtonTapped(MNTVideoProjectCollectionViewCell& cell) { deleteProject(cell.projectID()); }
void MNTProjectsViewController::videoProjectCollectionViewCellSendButtonTapped(MNTVideoProjectCollectionViewCell& cell) { shareProject(cell.projectID()); }

void MNTProjectsViewController::editProject(const std::string& projectID) {
    auto started = std::chrono::steady_clock::now();
    // The shared manager's current project and clip are cleared first, so nothing picks up the
    // previous project while this one is loading.
    auto& store = MNTVideoProjectHandler::sharedManager();
    store.setVideoProject(nullptr);
    store.setVideoClip(nullptr);
    ui::ProgressOverlay::showWithStatus(localized("LOADING PROJECT"));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Loading runs on the main queue and blocks it. The short delay returns to the event loop
    // first, so the overlay has a chance to be drawn.
    dispatch::after(0.01, dispatch::mainQueue(), [weak, projectID, started] {
        auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
        if (!self)
            return;
        auto project = self->loadForOpening(projectID);
        if (!project) {
            // A project listed earlier whose file is gone or broken: say so instead of waiting.
            ui::ProgressOverlay::showError(localized("This project can no longer be opened"));
            self->refreshTable();
            return;
        }
        project->prepareWithCompletionBlock([weak, project, started](const std::optional<foundation::Error>& error) {
            // Measured from the tap, so the time covers the short delay, the loading and the
            // preparation together.
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            foundation::logFormat("Load Project: %.0f ms", ms);
            auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
            if (!self)
                return;
            // The error text takes the place of the loading message, so the overlay is not
            // dismissed on this path and the gallery stays where it is.
            if (error) {
                ui::ProgressOverlay::showError(error->description());
                return;
            }
            ui::ProgressOverlay::dismiss();
            self->openEditorWithProject(project);
        });
    });
}

// Takes the same path as editProject up to the preparation, but loads at once and puts up the
// overlay only for the preparation that follows.
void MNTProjectsViewController::shareProject(const std::string& projectID) {
    auto& store = MNTVideoProjectHandler::sharedManager();
    store.setVideoProject(nullptr);
    store.setVideoClip(nullptr);
    auto project = loadForOpening(projectID);
    if (!project) {
        ui::ProgressOverlay::showError(localized("This project can no longer be opened"));
        refreshTable();
        return;
    }
    ui::ProgressOverlay::showWithStatus(localized("LOADING PROJECT"));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    project->prepareWithCompletionBlock([weak, project](const std::optional<foundation::Error>& error) {
        auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
        if (!self)
            return;
        if (error) {
            ui::ProgressOverlay::showError(error->message);
            return;
        }
        // As after the editor's save: render mode 1 until the share screen closes.
        project->setRenderMode(1);
        auto screen = MNTShareViewController::initWithVideoProject(project);
        screen->setTransitioningDelegate(self->m_transition);
        // The overlay goes before the share screen is presented, so that it does not stay on top
        // of it.
        ui::ProgressOverlay::dismiss();
        self->presentViewController(screen, true);
    });
}

void MNTProjectsViewController::deleteProject(const std::string& projectID) {
    auto alert = ui::AlertController::make("", localized("Are you sure you want to delete?"));
    alert->addAction(ui::AlertAction::make(localized("Cancel"), ui::AlertActionStyle::Cancel));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The id is captured by value, as the cell that asked may be showing another project by the
    // time the user confirms. The deletion does not need the gallery; only the refresh does.
    alert->addAction(ui::AlertAction::make(localized("Delete"), ui::AlertActionStyle::Default, [weak, projectID](const ui::AlertAction&) {
        deleteProjectFolder(projectID);
        if (auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock()))
            self->refreshTable();
    }));
    presentViewController(alert, true);
}

// removeTarget is false when the caller has already removed the unfinished copy. The refresh comes
// last, so the list is read after the folder has gone.
void MNTProjectsViewController::showCloneError(const std::string& text, const std::string& targetFolder, bool removeTarget) {
    ui::ProgressOverlay::showError(text);
    if (removeTarget)
        (void)files::removeItem(targetFolder);
    refreshTable();
}

// Copies the whole project folder under a new id. The checks run first, the copying goes to a
// background queue, and finishClone then gives the copied project its new id on the main queue.
void MNTProjectsViewController::cloneProject(const std::string& projectID) {
    ui::ProgressOverlay::showWithStatus(localized("DUPLICATING PROJECT"));
    auto source = projectFolder(projectID);
    // An id that projectFolder refuses and a folder that no longer exists end the same way, before
    // a new id is made or anything is written.
    if (!source || !files::isDirectory(*source)) {
        ui::ProgressOverlay::showError(localized("Couldn't clone project"));
        return;
    }
    std::string newID = MNTVideoProjectHandler::makeProjectID();
    std::string target = projectsFolder() + "/" + newID;
    // What the copy will write: the folder's files, not the folder entry's own size.
    if (freeDiskSpace() < folderContentsSize(*source)) {
        // Free space equal to the size still passes, since the test is strict and adds no reserve.
        // Nothing has been copied at this point.
        showCloneError(localized("Couldn't clone project") + "\n\n" +
                           localized("You\u2019re running very low on disk space. Montaro might not work properly. Consider opening up some space before continuing"),
                       target, true);
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    std::string from = *source;
    // Copying media can take long, so it runs off the main queue. The controller and the overlay
    // are touched only after the return to the main queue below.
    dispatch::async(dispatch::globalQueue(dispatch::Priority::High), [weak, from, target, newID] {
        auto copied = files::copyItem(from, target);
        dispatch::asyncMain([weak, copied, target, newID] {
            auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock());
            if (!copied.ok()) {
                // A copy that broke off may have left some files, so the target is removed here
                // whether or not the gallery still exists. That is why showCloneError gets false.
                foundation::logMessage("the project cannot be copied: " + copied.error().message);
                (void)files::removeItem(target);
                if (self)
                    self->showCloneError(localized("Couldn't clone project"), target, false);
                return;
            }
            // Without finishClone the copy would still carry the original's id inside, so it is
            // removed when the gallery has gone in the meantime.
            if (self)
                self->finishClone(newID);
            else
                (void)files::removeItem(target);
        });
    });
}

// The folder has its new name, but the project file in it is an exact copy with the old id. This
// decodes the file, replaces the ids and saves it again; each failure on the way removes the
// copied folder.
void MNTProjectsViewController::finishClone(const std::string& newID) {
    std::string target = projectsFolder() + "/" + newID;
    std::string path = target + "/project.MNT";
    // A copy that cannot become a project is not left behind to be listed as nothing.
    if (!files::isRegularFile(path)) {
        showCloneError(localized("Couldn't find cloned project"), target, true);
        return;
    }
    auto bytes = files::readFile(path, 512ull << 20);
    std::shared_ptr<MNTVideoProject> project;
    if (bytes) {
        // The classes have to be registered before decoding, so that the names in the archive can
        // be matched to them.
        MNTVideoProject::registerArchivableClasses();
        if (auto decoded = foundation::KeyedUnarchiver::unarchiveObjectOfClass<MNTVideoProject>(bytes.value()))
            project = decoded.value();
    }
    // A file that could not be read and one that could not be decoded both arrive here with no
    // project.
    if (!project) {
        showCloneError(localized("Couldn't clone project data"), target, true);
        return;
    }
    // The project and its clips must change together and before the save; clips with the old id
    // would still refer to the original project.
    project->setProjectID(newID);
    giveClipsProjectID(*project, newID);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The overlay goes away even if the gallery has gone, since it does not belong to this screen;
    // the refresh then shows the copy in the list.
    MNTVideoProjectHandler::saveVideoProject(project, [weak](bool) {
        ui::ProgressOverlay::dismiss();
        if (auto self = std::static_pointer_cast<MNTProjectsViewController>(weak.lock()))
            self->refreshTable();
    });
}
