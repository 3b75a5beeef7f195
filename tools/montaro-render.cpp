// montaro-render: renders a named screen, or a scripted session, to PNG files without a display.
//
//   montaro-render --list
//   montaro-render --screen NAME --out FILE.png [--scale S]
//   montaro-render --script FILE [--out-dir DIR] [--scale S]
//   montaro-render --window --screen NAME [--quit-after S] [--out FILE.png]
//     shows the screen in a real window instead (needs a display); --out then holds what the
//     window showed when it quit.
//
// A script has one command a line ('#' starts a comment):
//   screen NAME            show a named screen (starts the session)
//   tap X Y | tapid ID     tap a point in points, or the view with a test identifier
//   drag X1 Y1 X2 Y2 [S]   drag over S seconds (default 0.3)
//   pinch X Y SCALE        two-finger pinch about a point
//   wheel X Y DY [ctrl|shift]
//   type TEXT              text input to the focused field
//   key NAME               return, escape, backspace, left, right, home, end
//   wait S                 let S seconds of simulated time pass
//   shot FILE.png          render the window (relative to --out-dir)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "editor/MNTGridView.hpp"
#include "editor/MNTMenuButton.hpp"
#include "editor/MNTVideoPlayerControlsView.hpp"
#include "foundation/Dispatch.hpp"
#include "system/Permissions.hpp"
#include "ui/AlertController.hpp"
#include "ui/Application.hpp"
#include "ui/Label.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/SegmentedControl.hpp"
#include "ui/Simulator.hpp"
#include "ui/TextField.hpp"

using namespace ui;

namespace {

// A backdrop with colour and text, so that blurs and cards over it can be judged.
std::shared_ptr<ViewController> colourfulRoot() {
    auto root = std::make_shared<MNTBaseViewController>();
    auto v = root->view();
    v->setBackgroundColor(rgba(0.08, 0.09, 0.12));
    const Color colours[] = { rgba(0.86, 0.12, 0.21), rgba(1, 0.62, 0.11), rgba(0.29, 0.87, 0.81), rgba(0.3, 0.4, 0.95) };
    for (int i = 0; i < 8; ++i) {
        auto tile = View::make(Rect::make(20 + (i % 2) * 180, 80 + (i / 2) * 180, 170, 170));
        tile->setBackgroundColor(colours[i % 4]);
        tile->setCornerRadius(16);
        v->addSubview(tile);
        auto label = View::make<Label>(Rect::make(0, 60, 170, 50));
        label->setText("Clip " + std::to_string(i + 1));
        label->setFont(systemFont(28));
        label->setTextColor(Color::white());
        label->setTextAlignment(TextAlignment::Center);
        tile->addSubview(label);
    }
    return root;
}

class Card : public MNTBaseViewController {
public:
    Card() : MNTBaseViewController(false) { setModalPresentationStyle(ModalPresentationStyle::Custom); }
    void viewDidLoad() override {
        MNTBaseViewController::viewDidLoad();
        view()->setBackgroundColor(rgba(0.12, 0.12, 0.14));
        view()->setCornerRadius(14);
        view()->setClipsToBounds(true);
        auto title = View::make<Label>(Rect::make(0, 24, view()->bounds().size.width, 30));
        title->setText("Add Video Effect");
        title->setFont(systemFont(20));
        title->setTextColor(rgba(0.92, 0.94, 1));
        title->setTextAlignment(TextAlignment::Center);
        title->setAutoresizingMask(AutoresizingFlexibleWidth);
        view()->addSubview(title);
    }
};

struct Session {
    std::shared_ptr<Window> window;
    std::unique_ptr<Simulator> sim;
    std::shared_ptr<TransitioningDelegate> keep;
};

using ScreenBuilder = std::function<void(Session&)>;

std::map<std::string, std::pair<std::string, ScreenBuilder>> screens() {
    return {
        { "root", { "the app's empty root screen", [](Session& s) {
              auto root = std::make_shared<ViewController>();
              root->view()->setBackgroundColor(Color::black());
              s.window->setRootViewController(root);
          } } },
        { "controls", { "labels, buttons, slider, switch, segments, page dots, text field, activity", [](Session& s) {
              auto root = std::make_shared<ViewController>();
              auto v = root->view();
              v->setBackgroundColor(Color::black());
              s.window->setRootViewController(root);
              auto title = View::make<Label>(Rect::make(20, 60, 350, 40));
              title->setText("Controls");
              title->setFont(systemFont(32));
              title->setTextColor(Color::white());
              v->addSubview(title);
              auto button = View::make<Button>(Rect::make(20, 120, 160, 44));
              button->setTitle("Button");
              button->setBackgroundColor(rgba(0.29, 0.87, 0.81));
              button->setTitleColor(Color::black());
              button->setCornerRadius(8);
              v->addSubview(button);
              auto slider = View::make<Slider>(Rect::make(20, 190, 350, 40));
              slider->setValue(0.4);
              v->addSubview(slider);
              auto sw = View::make<Switch>(Rect::make(20, 250, 51, 31));
              sw->setOn(true);
              v->addSubview(sw);
              auto seg = View::make<SegmentedControl>(Rect::make(20, 300, 350, 32));
              seg->setItems({ "16:9", "1:1", "9:16" });
              seg->setSelectedSegmentIndex(1);
              seg->setBackgroundColor(gray(0.25));
              seg->setCornerRadius(8);
              v->addSubview(seg);
              auto pages = View::make<PageControl>(Rect::make(20, 350, 350, 26));
              pages->setNumberOfPages(4);
              pages->setCurrentPage(1);
              v->addSubview(pages);
              auto field = View::make<TextField>(Rect::make(20, 400, 350, 44));
              field->setText("Hello Montaro");
              field->setTextColor(Color::white());
              field->setBackgroundColor(gray(0.18));
              field->setCornerRadius(8);
              field->setTestId("field");
              v->addSubview(field);
              auto spinner = View::make<ActivityIndicatorView>(ActivityIndicatorView::Style::Large);
              spinner->setCenter({ 195, 500 });
              spinner->startAnimating();
              v->addSubview(spinner);
              auto wrapped = View::make<Label>(Rect::make(20, 540, 350, 80));
              wrapped->setNumberOfLines(0);
              wrapped->setText("A label over several lines wraps at word boundaries and is centred vertically.");
              wrapped->setTextColor(gray(0.8));
              wrapped->setFont(systemFont(17));
              v->addSubview(wrapped);
          } } },
        { "card", { "a screen presented as the card over the dark blur", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              auto delegate = std::make_shared<MNTCustomTransitioningDelegate>();
              s.keep = delegate;
              auto card = std::make_shared<Card>();
              card->setTransitioningDelegate(delegate);
              root->presentViewController(card, true);
              s.sim->advance(0.6);
          } } },
        { "alert", { "the photo-library denied alert", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              sys::permissions::setPhotoLibraryStatusForTesting(sys::permissions::AuthorizationStatus::Denied);
              static_cast<MNTBaseViewController&>(*root).checkPhotoLibraryAccess();
              sys::permissions::setPhotoLibraryStatusForTesting(std::nullopt);
              s.sim->advance(0.3);
          } } },
        { "progress", { "the progress overlay with a status text", [](Session& s) {
              s.window->setRootViewController(colourfulRoot());
              s.sim->advance(0);
              ProgressOverlay::showWithStatus("Downloading\n42%");
              s.sim->advance(0.2);
          } } },
        { "editor-widgets", { "the alignment grid, menu buttons and player controls", [](Session& s) {
              auto root = std::make_shared<ViewController>();
              auto v = root->view();
              v->setBackgroundColor(Color::black());
              s.window->setRootViewController(root);
              auto preview = View::make(Rect::make(0, 100, 390, 219));
              preview->setBackgroundColor(rgba(0.2, 0.35, 0.5));
              v->addSubview(preview);
              preview->addSubview(MNTGridView::initWithFrame(preview->bounds()));
              auto controls = MNTVideoPlayerControlsView::init();
              controls->setFrame(Rect::make(0, 330, 390, 40));
              controls->totalVideoTimeLabel()->setText("0:12");
              controls->videoTimeSlider()->setMaximumValue(12);
              controls->videoTimeSlider()->setValue(4);
              v->addSubview(controls);
              const char* names[] = { "add text", "image", "voice", "video fx", "sound fx", "music" };
              for (int i = 0; i < 6; ++i) {
                  auto b = MNTMenuButton::initWithImage(draw::Image::filled(50, 50, rgba(0.29, 0.87, 0.81)), { 50, 50 }, 6, names[i], 8,
                                                        gray(0.2));
                  b->setFrame(Rect::make(12 + i * 62, 420, 50, 71));
                  v->addSubview(b);
              }
          } } },
    };
}

Key keyNamed(const std::string& name) {
    static const std::map<std::string, Key> keys { { "return", Key::Return }, { "escape", Key::Escape }, { "backspace", Key::Backspace },
                                                   { "left", Key::Left },     { "right", Key::Right },   { "home", Key::Home },
                                                   { "end", Key::End } };
    auto it = keys.find(name);
    return it == keys.end() ? Key::Unknown : it->second;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "montaro-render: %s\n", message.c_str());
    return 1;
}

bool startScreen(Session& s, const std::string& name) {
    auto all = screens();
    auto it = all.find(name);
    if (it == all.end())
        return false;
    ProgressOverlay::dismiss();
    s.window = View::make<Window>(Screen::main().bounds());
    s.sim = std::make_unique<Simulator>(s.window);
    it->second.second(s);
    s.sim->advance(0.05);
    return true;
}

int runScript(const std::string& path, const std::string& outDir, double scale) {
    std::ifstream in(path);
    if (!in)
        return fail("cannot read the script " + path);
    Session s;
    std::string line;
    int lineNo = 0, shots = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string cmd;
        if (!(words >> cmd))
            continue;
        auto where = [&] { return path + ":" + std::to_string(lineNo) + ": "; };
        if (cmd == "screen") {
            std::string name;
            words >> name;
            if (!startScreen(s, name))
                return fail(where() + "no screen called '" + name + "' (see --list)");
            continue;
        }
        if (!s.sim)
            return fail(where() + "the script must start with 'screen NAME'");
        if (cmd == "tap") {
            double x, y;
            if (!(words >> x >> y))
                return fail(where() + "tap X Y");
            s.sim->tap({ x, y });
        } else if (cmd == "tapid") {
            std::string id;
            words >> id;
            if (!s.sim->tapId(id))
                return fail(where() + "no visible view with the test identifier '" + id + "'");
        } else if (cmd == "drag") {
            double x1, y1, x2, y2, secs = 0.3;
            if (!(words >> x1 >> y1 >> x2 >> y2))
                return fail(where() + "drag X1 Y1 X2 Y2 [SECONDS]");
            words >> secs;
            s.sim->drag({ x1, y1 }, { x2, y2 }, secs);
        } else if (cmd == "pinch") {
            double x, y, k;
            if (!(words >> x >> y >> k) || k <= 0)
                return fail(where() + "pinch X Y SCALE");
            s.sim->pinch({ x, y }, k);
        } else if (cmd == "wheel") {
            double x, y, dy;
            std::string mod;
            if (!(words >> x >> y >> dy))
                return fail(where() + "wheel X Y DY [ctrl|shift]");
            words >> mod;
            s.sim->wheel({ x, y }, 0, dy, mod == "ctrl" ? unsigned(ModifierControl) : mod == "shift" ? unsigned(ModifierShift) : 0u);
        } else if (cmd == "type") {
            std::string rest;
            std::getline(words, rest);
            if (!rest.empty() && rest[0] == ' ')
                rest.erase(0, 1);
            s.sim->typeText(rest);
        } else if (cmd == "key") {
            std::string name;
            words >> name;
            Key k = keyNamed(name);
            if (k == Key::Unknown)
                return fail(where() + "unknown key '" + name + "'");
            s.sim->key(k);
        } else if (cmd == "wait") {
            double secs;
            if (!(words >> secs) || secs < 0 || secs > 600)
                return fail(where() + "wait SECONDS (0 to 600)");
            s.sim->advance(secs);
        } else if (cmd == "shot") {
            std::string file;
            words >> file;
            if (file.empty())
                return fail(where() + "shot FILE.png");
            std::string out = file[0] == '/' || outDir.empty() ? file : outDir + "/" + file;
            auto status = s.sim->renderPNG(out, scale);
            if (!status.ok())
                return fail(where() + status.error().message);
            std::printf("%s\n", out.c_str());
            shots++;
        } else {
            return fail(where() + "unknown command '" + cmd + "'");
        }
    }
    if (shots == 0)
        return fail("the script took no shot");
    return 0;
}

void usage() {
    std::puts("Usage: montaro-render --list\n"
              "       montaro-render --screen NAME --out FILE.png [--scale S]\n"
              "       montaro-render --script FILE [--out-dir DIR] [--scale S]\n"
              "       montaro-render --window --screen NAME [--quit-after S] [--out FILE.png]");
}

}  // namespace

int main(int argc, char** argv) {
    foundation::dispatch::bindMainThread();
    std::string screen, out, script, outDir;
    double scale = 0, quitAfter = 0;
    bool list = false, windowed = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--list")
            list = true;
        else if (a == "--screen")
            screen = next();
        else if (a == "--out")
            out = next();
        else if (a == "--script")
            script = next();
        else if (a == "--out-dir")
            outDir = next();
        else if (a == "--scale")
            scale = std::atof(next().c_str());
        else if (a == "--window")
            windowed = true;
        else if (a == "--quit-after")
            quitAfter = std::atof(next().c_str());
        else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 64;
        }
    }
    Screen::loadFromSettings();
    if (list) {
        for (auto& [name, entry] : screens())
            std::printf("%-16s %s\n", name.c_str(), entry.first.c_str());
        return 0;
    }
    if (scale < 0 || scale > 8)
        return fail("the scale must be between 0 and 8");
    if (!script.empty())
        return runScript(script, outDir, scale);
    if (screen.empty() || (out.empty() && !windowed)) {
        usage();
        return 64;
    }
    Session s;
    if (!startScreen(s, screen))
        return fail("no screen called '" + screen + "' (see --list)");
    if (windowed) {
        auto& app = Application::shared();
        app.setHeadless(false);
        app.setQuitAfter(quitAfter);
        app.setScreenshotPath(out);
        auto status = app.runWindowed("montaro-render: " + screen);
        return status.ok() ? 0 : fail(status.error().message);
    }
    auto status = s.sim->renderPNG(out, scale);
    if (!status.ok())
        return fail(status.error().message);
    std::printf("%s\n", out.c_str());
    return 0;
}
