// The on-screen host: an SDL2 window that shows the key window's tree and feeds it input.
#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "foundation/Dispatch.hpp"
#include "ui/Animation.hpp"
#include "ui/Application.hpp"
#include "ui/CloseRequest.hpp"
#include "ui/BlurView.hpp"
#include "ui/Render.hpp"
#include "ui/Ticker.hpp"

namespace ui {

namespace {

Key mapKey(SDL_Keycode k) {
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Return;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_a:
        return Key::A;
    case SDLK_c:
        return Key::C;
    case SDLK_v:
        return Key::V;
    case SDLK_x:
        return Key::X;
    default:
        return Key::Unknown;
    }
}

unsigned modifiers(SDL_Keymod m) {
    unsigned out = 0;
    if (m & KMOD_SHIFT)
        out |= ModifierShift;
    if (m & KMOD_CTRL)
        out |= ModifierControl;
    if (m & KMOD_ALT)
        out |= ModifierAlt;
    if (m & KMOD_GUI)
        out |= ModifierSuper;
    return out;
}

Uint32 g_wakeEvent = 0;

// The SDL window, its renderer and the streaming texture the key window is drawn into.
struct HostWindow {
    SDL_Window* window { nullptr };
    SDL_Renderer* renderer { nullptr };
    SDL_Texture* texture { nullptr };
    Size points;             // the key window's size
    int width { 0 };         // the SDL window's size
    int height { 0 };
    int pixelWidth { 0 };    // the renderer's output size
    int pixelHeight { 0 };
    double scale { 1 };      // pixels per point
    // Kept between frames: a change inside one view repaints only that view's rectangle.
    std::unique_ptr<draw::BitmapContext> canvas;

    Point toPoints(int x, int y) const { return Point { x * points.width / width, y * points.height / height }; }
};

// What a batch of events asks of the run.
struct EventOutcome {
    bool quit { false };
    bool redraw { false };
    // The window's new size in window coordinates, when the user resized it.
    int resizedWidth { 0 }, resizedHeight { 0 };
};

// Without a display server SDL would fall back to the console or an invisible window; a desktop
// app says there is no display instead (SDL_VIDEODRIVER still picks one on purpose).
foundation::Status startVideo() {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    bool hasServer = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) || (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
    if (!requested && !hasServer)
        return foundation::Error("ui", 3, "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return foundation::Error("ui", 3, std::string("No display is available (") + SDL_GetError() + ").");
    if (const char* driver = SDL_GetCurrentVideoDriver(); !requested && driver && std::strcmp(driver, "x11") && std::strcmp(driver, "wayland")) {
        SDL_Quit();
        return foundation::Error("ui", 3, std::string("No display is available (only the ") + driver + " video driver answered).");
    }
    return foundation::success();
}

// Opens the window and its renderer; on failure nothing is left open and SDL is shut down.
foundation::Status openHostWindow(const std::string& title, Size points, HostWindow& host) {
    // Fit the phone-sized screen to the display: never taller than the usable area.
    SDL_Rect usable { 0, 0, int(points.width), int(points.height) };
    SDL_GetDisplayUsableBounds(0, &usable);
    double fit = std::min({ 1.0, (usable.h - 40) / points.height, (usable.w - 40) / points.width });
    if (fit <= 0)
        fit = 1;
    int ww = int(std::lround(points.width * fit)), wh = int(std::lround(points.height * fit));
    SDL_Window* sdlWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!sdlWindow) {
        std::string err = SDL_GetError();
        SDL_Quit();
        return foundation::Error("ui", 3, "The window could not be opened (" + err + ").");
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer)
        renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::string err = SDL_GetError();
        SDL_DestroyWindow(sdlWindow);
        SDL_Quit();
        return foundation::Error("ui", 3, "The window could not be drawn (" + err + ").");
    }
    host.window = sdlWindow;
    host.renderer = renderer;
    host.points = points;
    host.width = ww;
    host.height = wh;
    return foundation::success();
}

// Work posted to the main queue from other threads wakes the event wait.
void installMainLoopWaker() {
    g_wakeEvent = SDL_RegisterEvents(1);
    foundation::dispatch::setMainLoopWaker([] {
        SDL_Event e {};
        e.type = g_wakeEvent;
        SDL_PushEvent(&e);
    });
}

void createFrameTexture(HostWindow& host) {
    host.pixelWidth = host.width;
    host.pixelHeight = host.height;
    SDL_GetRendererOutputSize(host.renderer, &host.pixelWidth, &host.pixelHeight);
    host.scale = host.pixelHeight / host.points.height;
    host.texture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, host.pixelWidth, host.pixelHeight);
}

void handleMouseWheel(const SDL_MouseWheelEvent& wheel, Window& window, const HostWindow& host) {
    if (wheel.which == SDL_TOUCH_MOUSEID)
        return;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    double dy = wheel.preciseY, dx = wheel.preciseX;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        dx = -dx, dy = -dy;
    window.wheel(host.toPoints(mx, my), dx, dy, modifiers(SDL_GetModState()));
}

// Fingers on a touch screen are touches; a touchpad's come as gestures.
void handleFinger(const SDL_TouchFingerEvent& finger, Window& window, const HostWindow& host) {
    if (SDL_GetTouchDeviceType(finger.touchId) != SDL_TOUCH_DEVICE_DIRECT)
        return;
    Point p { finger.x * host.points.width, finger.y * host.points.height };
    long id = 100 + long(finger.fingerId);
    if (finger.type == SDL_FINGERDOWN)
        window.touchDown(id, p, now());
    else if (finger.type == SDL_FINGERMOTION)
        window.touchMove(id, p, now());
    else
        window.touchUp(id, p, now());
}

void handleTouchpadGesture(const SDL_MultiGestureEvent& gesture, Window& window, const HostWindow& host) {
    if (SDL_GetTouchDeviceType(gesture.touchId) == SDL_TOUCH_DEVICE_DIRECT)
        return;
    Point p { gesture.x * host.points.width, gesture.y * host.points.height };
    if (std::fabs(gesture.dDist) > 1e-4)
        window.magnify(p, std::exp(gesture.dDist * 4));
    if (std::fabs(gesture.dTheta) > 1e-4)
        window.rotate(p, gesture.dTheta);
}

// Feeds one event to the key window; the left mouse button drives touch 0.
void handleEvent(const SDL_Event& e, Window& window, const HostWindow& host, bool& mouseDown, EventOutcome& outcome) {
    switch (e.type) {
    case SDL_QUIT:
        outcome.quit = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            mouseDown = true;
            window.touchDown(0, host.toPoints(e.button.x, e.button.y), now());
        }
        break;
    case SDL_MOUSEMOTION:
        if (mouseDown && e.motion.which != SDL_TOUCH_MOUSEID)
            window.touchMove(0, host.toPoints(e.motion.x, e.motion.y), now());
        break;
    case SDL_MOUSEBUTTONUP:
        if (mouseDown && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            mouseDown = false;
            window.touchUp(0, host.toPoints(e.button.x, e.button.y), now());
        }
        break;
    case SDL_MOUSEWHEEL:
        handleMouseWheel(e.wheel, window, host);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        handleFinger(e.tfinger, window, host);
        break;
    case SDL_MULTIGESTURE:
        handleTouchpadGesture(e.mgesture, window, host);
        break;
    case SDL_KEYDOWN:
        window.key(mapKey(e.key.keysym.sym), modifiers(SDL_Keymod(e.key.keysym.mod)));
        break;
    case SDL_TEXTINPUT:
        window.text(e.text.text);
        break;
    case SDL_TEXTEDITING:
        window.editing(e.edit.text, e.edit.start);
        break;
    case SDL_DROPFILE:
        if (e.drop.file) {
            std::string path = e.drop.file;
            SDL_free(e.drop.file);
            Application::shared().dropFile(path);
        }
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
            outcome.redraw = true;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            outcome.resizedWidth = e.window.data1;
            outcome.resizedHeight = e.window.data2;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            Application::shared().windowFocusChanged(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
            Application::shared().windowMinimizedChanged(true);
        else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
            Application::shared().windowMinimizedChanged(false);
        break;
    default:
        break;
    }
}

// Waits up to the given seconds for events, then handles all that are queued.
// A negative wait only polls.
EventOutcome waitAndHandleEvents(double wait, Window& window, const HostWindow& host, bool& mouseDown) {
    EventOutcome outcome;
    SDL_Event e;
    if (wait < 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, std::max(1, int(wait * 1000)))) {
        do {
            handleEvent(e, window, host, mouseDown, outcome);
        } while (SDL_PollEvent(&e));
    }
    return outcome;
}

// Whether a blur in the rectangle lies over one of the views that changed: it must then blur
// them anew, so the window is drawn whole. A blur behind them keeps its picture.
bool blurOverChange(const View& view, const Rect& windowRect, const std::vector<const View*>& sources, bool& passed) {
    if (view.isHidden())
        return false;
    if (std::find(sources.begin(), sources.end(), &view) != sources.end())
        passed = true;
    if (dynamic_cast<const BlurView*>(&view) && !foundation::intersection(view.convertRectTo(view.bounds(), nullptr), windowRect).isEmpty() &&
        (passed || sources.empty()))
        return true;
    for (auto& sub : view.subviews())
        if (blurOverChange(*sub, windowRect, sources, passed))
            return true;
    return false;
}

// Draws the key window's tree (whole, or only the points given) into the texture and shows it.
void presentFrame(Window& window, HostWindow& host, const Rect& part, const std::function<void()>& drawn) {
    const double scale = host.scale;
    if (!host.canvas)
        host.canvas = draw::BitmapContext::create(host.pixelWidth, host.pixelHeight, draw::Origin::TopLeft, scale);
    if (host.canvas) {
        Rect points = part.isEmpty() ? window.bounds() : part;
        // Whole pixels, so that the upload covers what was drawn.
        Rect pixels = foundation::intersection(
            Rect::make(points.origin.x * scale, points.origin.y * scale, points.size.width * scale, points.size.height * scale).integral(),
            Rect::make(0, 0, host.pixelWidth, host.pixelHeight));
        if (!pixels.isEmpty()) {
            Rect clip = Rect::make(pixels.origin.x / scale, pixels.origin.y / scale, pixels.size.width / scale, pixels.size.height / scale);
            draw::BitmapContext& canvas = *host.canvas;
            canvas.save();
            canvas.clipToRect(clip);
            canvas.clearRect(clip);
            renderViewContent(canvas, window);
            canvas.restore();
            cairo_surface_t* surface = cairo_get_target(canvas.cairo());
            cairo_surface_flush(surface);
            const uint8_t* data = cairo_image_surface_get_data(surface);
            int stride = cairo_image_surface_get_stride(surface);
            SDL_Rect area { int(pixels.origin.x), int(pixels.origin.y), int(pixels.size.width), int(pixels.size.height) };
            // The canvas holds cairo's native ARGB, as the texture does: no conversion.
            SDL_UpdateTexture(host.texture, &area, data + size_t(area.y) * size_t(stride) + size_t(area.x) * 4, stride);
        }
    }
    SDL_RenderClear(host.renderer);
    SDL_RenderCopy(host.renderer, host.texture, nullptr, nullptr);
    if (drawn)
        drawn();
    SDL_RenderPresent(host.renderer);
}

// The window's pixels as shown, as a PNG file.
void writeScreenshot(const HostWindow& host, const std::string& path) {
    int pw = host.pixelWidth, ph = host.pixelHeight;
    std::vector<uint8_t> pixels(size_t(pw) * ph * 4);
    if (SDL_RenderReadPixels(host.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), pw * 4) == 0) {
        // The window is opaque: make every pixel fully covered before encoding.
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        if (auto shot = draw::Image::fromRGBA(pw, ph, pixels.data(), size_t(pw) * 4))
            (void)draw::writePNG(*shot, path);
    }
}

void closeHostWindow(HostWindow& host) {
    SDL_DestroyTexture(host.texture);
    SDL_DestroyRenderer(host.renderer);
    SDL_DestroyWindow(host.window);
    SDL_Quit();
}

}  // namespace

void Application::textInputChanged(bool active) {
    m_textInput = active;
    if (!m_windowed)
        return;
    if (active)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void Application::setIdleTimerDisabled(bool disabled) {
    m_idleTimerDisabled = disabled;
    if (!m_windowed)
        return;
    if (disabled)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

std::string Application::clipboardText() const {
    if (!m_windowed)
        return m_clipboard;
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void Application::setClipboardText(const std::string& text) {
    if (!m_windowed) {
        m_clipboard = text;
        return;
    }
    SDL_SetClipboardText(text.c_str());
}

foundation::Status Application::runWindowed(const std::string& title) {
    auto window = keyWindow();
    if (!window)
        return foundation::Error("ui", 2, "There is no window to show.");
    if (auto started = startVideo(); !started.ok())
        return started;
    HostWindow host;
    if (auto opened = openHostWindow(title, window->bounds().size, host); !opened.ok())
        return opened;
    m_windowed = true;
    m_quit = false;
    SDL_StopTextInput();
    installMainLoopWaker();
    createFrameTexture(host);
    const double started = now();
    bool mouseDown = false;
    m_redraw = true;

    while (!m_quit) {
        // While frames run, the vsynced present paces the loop and events are only polled, so a
        // frame with a few milliseconds of work still makes the next vblank.
        bool frames = needsFrames() || m_redraw || window->isDirty() || !window->dirtyRect().isEmpty();
        double wait = frames ? -1 : std::min({ secondsUntilNextTimer(), foundation::dispatch::secondsUntilNextMainTimer(), 0.25 });
        EventOutcome outcome = waitAndHandleEvents(wait, *window, host, mouseDown);
        const double workStart = now();
        if (outcome.quit && !closeRequestKeepsRunning())
            m_quit = true;
        m_redraw = m_redraw || outcome.redraw;
        if (outcome.resizedWidth > 0 && outcome.resizedHeight > 0 &&
            (outcome.resizedWidth != host.width || outcome.resizedHeight != host.height)) {
            // The points per window unit stay: a larger window shows more points.
            const double unit = host.points.width / host.width;
            host.width = outcome.resizedWidth;
            host.height = outcome.resizedHeight;
            host.points = { host.width * unit, host.height * unit };
            SDL_DestroyTexture(host.texture);
            host.canvas.reset();
            createFrameTexture(host);
            window->resize(host.points);
            m_redraw = true;
        }
        step();
        if (m_quitAfter > 0 && now() - started >= m_quitAfter)
            m_quit = true;
        bool whole = m_redraw || window->isDirty() || Animator::hasRunningAnimations() || m_quit;
        Rect part = window->dirtyRect();
        bool passed = false;
        if (!whole && !part.isEmpty() && blurOverChange(*window, part, window->dirtySources(), passed))
            whole = true;
        if (whole || !part.isEmpty()) {
            m_redraw = false;
            window->clearDirty();
            presentFrame(*window, host, whole ? Rect {} : part, m_frameWork ? [&] { m_frameWork(now() - workStart); } : std::function<void()> {});
        } else if (needsFrames()) {
            // Nothing changed: wait for the display instead of spinning.
            SDL_Delay(1);
        }
    }
    if (!m_screenshotPath.empty())
        writeScreenshot(host, m_screenshotPath);
    foundation::dispatch::setMainLoopWaker(nullptr);
    closeHostWindow(host);
    m_windowed = false;
    return foundation::success();
}

}  // namespace ui
