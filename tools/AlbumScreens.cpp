/*
 * Generates a photo library on disk and shows the album chooser over it. Drawn landscapes become
 * PNG files and one EXIF-turned JPEG, while ffmpeg makes the movies; the library object over these
 * folders is kept in a static, so later screens of the same run share it. The chooser is then
 * presented and the simulator stepped until its loading ends or time runs out. The caller gets an
 * untyped handle that owns the screen and its transition delegate.
 */
#include "AlbumScreens.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "EditorScreen.hpp"
#include "draw/Context.hpp"
#include "draw/Image.hpp"
#include "draw/Path.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "media/MNTAlbumChooserViewController.hpp"
#include "support/DrawFixtures.hpp"
#include "system/PhotoLibrary.hpp"
#include "ui/Simulator.hpp"

namespace {

// A landscape of a hue: sky, a sun and hills, so that the thumbnails read as photos.
draw::ImagePtr scenery(double hue, int w, int h) {
    auto ctx = draw::BitmapContext::create(w, h);
    // Turns a position on the colour circle into a colour: the three channels follow one cosine, a
    // third of a turn apart, each between 0.10 and 1.00 times the light. The phase moves sky and
    // hills away from the base hue, so they differ for every picture.
    auto tone = [&](double phase, double light) {
        auto c = [&](double p) { return light * (0.55 + 0.45 * std::cos(2 * M_PI * (hue - p - phase))); };
        return draw::Color { c(0), c(1.0 / 3), c(2.0 / 3), 1 };
    };
    ctx->setFillColor(tone(0, 0.95));
    ctx->fillRect(foundation::Rect::make(0, 0, w, h));
    ctx->setFillColor({ 1, 0.93, 0.6, 1 });
    ctx->fillPath(draw::Path::ellipse(foundation::Rect::make(w * 0.62, h * 0.15, h * 0.28, h * 0.28)));
    ctx->setFillColor(tone(0.45, 0.55));
    ctx->fillRect(foundation::Rect::make(0, h * 0.62, w, h * 0.38));
    ctx->setFillColor(tone(0.55, 0.35));
    ctx->fillRect(foundation::Rect::make(0, h * 0.8, w, h * 0.2));
    return ctx->makeImage();
}

// A JPEG stored turned a quarter counter-clockwise with EXIF orientation 6: upright when shown.
std::string sidewaysJpeg(const draw::Image& upright) {
    const int w = upright.pixelWidth(), h = upright.pixelHeight();
    // Width and height change places: a 360 by 480 picture is stored as 480 by 360.
    auto ctx = draw::BitmapContext::create(h, w);
    // Together with the turn this sends (x, y) to (y, w - x). The picture's top right corner lands
    // at the stored origin and its top left at the bottom left. Without the shift the drawing
    // would fall above the canvas.
    ctx->translate(0, w);
    ctx->rotate(-M_PI / 2);
    ctx->drawImage(upright, foundation::Rect::make(0, 0, w, h));
    return testsupport::jpegWithExifOrientation(*ctx->makeImage(), 6, 0.9);
}

// Owns the transition delegate and the screen for as long as the caller keeps the handle.
struct ChooserSession {
    std::shared_ptr<MNTCustomTransitioningDelegate> transitions;
    std::shared_ptr<ui::ViewController> screen;
};

}  // namespace

std::shared_ptr<sys::PhotoLibrary> renderPhotoLibrary() {
    // Filled only at the very end, so a second call returns at once without writing files.
    static std::shared_ptr<sys::PhotoLibrary> library;
    if (library)
        return library;
    // The process id keeps runs that go on at the same time in separate folders.
    const std::string home = "/tmp/montaro-render-albums-" + std::to_string(getpid());
    const std::string pictures = home + "/Pictures", videos = home + "/Videos", trips = home + "/Trips";
    for (auto& f : { pictures, videos, trips })
        (void)foundation::files::createDirectory(f);
    // Oldest first, so each later file is newer.
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    // Nine hues a ninth of the circle apart, with heights cycling through 320, 360 and 400 so that
    // the grid meets several aspect ratios.
    for (int k = 0; k < 9; ++k) {
        (void)draw::writePNG(*scenery(k / 9.0, 480, 320 + 40 * (k % 3)), foundation::format("%s/IMG_%04d.png", pictures.c_str(), 100 + k));
        pause();
    }
    (void)foundation::files::writeFileAtomically(pictures + "/IMG_0200.jpg", sidewaysJpeg(*scenery(0.1, 360, 480)));
    pause();
    const char* sources[] = { "testsrc2=size=320x180:rate=30:duration=3", "mandelbrot=size=320x180:rate=30", "smptebars=size=320x180:rate=30" };
    // Passed as -t, which is what ends the second and third sources, as they set no duration
    // themselves. The last one is longer than a minute.
    const double lengths[] = { 3, 12, 75 };
    for (int k = 0; k < 3; ++k) {
        const std::string out = foundation::format("%s/MOV_%04d.mov", videos.c_str(), 300 + k);
        // A movie that cannot be made is only logged; the library is still built from the rest.
        if (!runFfmpeg({ "-f", "lavfi", "-i", sources[k], "-t", foundation::format("%g", lengths[k]), "-c:v", "libx264", "-preset", "ultrafast",
                      "-pix_fmt", "yuv420p", out }))
            foundation::logFormat("render: could not make %s", out.c_str());
        pause();
    }
    for (int k = 0; k < 4; ++k) {
        (void)draw::writePNG(*scenery(0.6 + k / 12.0, 400, 300), foundation::format("%s/beach-%d.png", trips.c_str(), k + 1));
        pause();
    }
    library = std::make_shared<sys::PhotoLibrary>(pictures, videos);
    library->addFolder(trips);
    return library;
}

std::shared_ptr<void> buildAlbumChooser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root, bool imagesOnly) {
    auto session = std::make_shared<ChooserSession>();
    auto chooser = MNTAlbumChooserViewController::make(renderPhotoLibrary(), imagesOnly ? MNTAlbumChooserMode::ImagesOnly : MNTAlbumChooserMode::ImagesAndVideos,
                                                       [](std::optional<std::string> path) {
                                                           std::printf("picked %s\n", path ? path->c_str() : "(cancelled)");
                                                       });
    // The parent of the pictures folder is the generated home, where Pictures, Videos and Trips
    // lie side by side.
    chooser->setBrowseStartFolder(std::filesystem::path(renderPhotoLibrary()->picturesFolder()).parent_path().string());
    session->transitions = std::make_shared<MNTCustomTransitioningDelegate>();
    chooser->setTransitioningDelegate(session->transitions);
    session->screen = chooser;
    root->presentViewController(chooser, true);
    // The limit is in real time, so a chooser that never loads cannot hang the tool.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!chooser->isLoaded() && std::chrono::steady_clock::now() < end) {
        sim.advance(1.0 / 60);
        // Simulated time alone would not give work on other threads a chance to finish, hence the
        // short real sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more simulated second lets running animations come to rest.
    sim.advance(1.0);
    return session;
}
