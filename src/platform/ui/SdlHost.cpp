// The on-screen host: an SDL2 window that shows the key window's tree and feeds it input.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Dispatch.hpp"
#include "ui/Application.hpp"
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
    // Without a display server SDL would fall back to the console or an invisible window; a
    // desktop app says there is no display instead (SDL_VIDEODRIVER still picks one on purpose).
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
    Size points = window->bounds().size;
    // Fit the phone-sized screen to the display: never taller than the usable area.
    SDL_Rect usable { 0, 0, int(points.width), int(points.height) };
    SDL_GetDisplayUsableBounds(0, &usable);
    double fit = std::min({ 1.0, (usable.h - 40) / points.height, (usable.w - 40) / points.width });
    if (fit <= 0)
        fit = 1;
    int ww = int(std::lround(points.width * fit)), wh = int(std::lround(points.height * fit));
    SDL_Window* sdlWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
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
    m_windowed = true;
    m_quit = false;
    SDL_StopTextInput();
    g_wakeEvent = SDL_RegisterEvents(1);
    foundation::dispatch::setMainLoopWaker([] {
        SDL_Event e {};
        e.type = g_wakeEvent;
        SDL_PushEvent(&e);
    });
    int pw = ww, ph = wh;
    SDL_GetRendererOutputSize(renderer, &pw, &ph);
    double scale = ph / points.height;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, pw, ph);
    auto toPoints = [&](int x, int y) { return Point { x * points.width / ww, y * points.height / wh }; };
    const double started = now();
    bool mouseDown = false;
    m_redraw = true;

    while (!m_quit) {
        double wait = needsFrames() || m_redraw ? 1.0 / 60 : std::min({ secondsUntilNextTimer(), foundation::dispatch::secondsUntilNextMainTimer(), 0.25 });
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, std::max(1, int(wait * 1000)))) {
            do {
                switch (e.type) {
                case SDL_QUIT:
                    m_quit = true;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                        mouseDown = true;
                        window->touchDown(0, toPoints(e.button.x, e.button.y), now());
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (mouseDown && e.motion.which != SDL_TOUCH_MOUSEID)
                        window->touchMove(0, toPoints(e.motion.x, e.motion.y), now());
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (mouseDown && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                        mouseDown = false;
                        window->touchUp(0, toPoints(e.button.x, e.button.y), now());
                    }
                    break;
                case SDL_MOUSEWHEEL: {
                    if (e.wheel.which == SDL_TOUCH_MOUSEID)
                        break;
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    double dy = e.wheel.preciseY, dx = e.wheel.preciseX;
                    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                        dx = -dx, dy = -dy;
                    window->wheel(toPoints(mx, my), dx, dy, modifiers(SDL_GetModState()));
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    // Fingers on a touch screen are touches; a touchpad's come as gestures.
                    if (SDL_GetTouchDeviceType(e.tfinger.touchId) != SDL_TOUCH_DEVICE_DIRECT)
                        break;
                    Point p { e.tfinger.x * points.width, e.tfinger.y * points.height };
                    long id = 100 + long(e.tfinger.fingerId);
                    if (e.type == SDL_FINGERDOWN)
                        window->touchDown(id, p, now());
                    else if (e.type == SDL_FINGERMOTION)
                        window->touchMove(id, p, now());
                    else
                        window->touchUp(id, p, now());
                    break;
                }
                case SDL_MULTIGESTURE: {
                    if (SDL_GetTouchDeviceType(e.mgesture.touchId) == SDL_TOUCH_DEVICE_DIRECT)
                        break;
                    Point p { e.mgesture.x * points.width, e.mgesture.y * points.height };
                    if (std::fabs(e.mgesture.dDist) > 1e-4)
                        window->magnify(p, std::exp(e.mgesture.dDist * 4));
                    if (std::fabs(e.mgesture.dTheta) > 1e-4)
                        window->rotate(p, e.mgesture.dTheta);
                    break;
                }
                case SDL_KEYDOWN:
                    window->key(mapKey(e.key.keysym.sym), modifiers(SDL_Keymod(e.key.keysym.mod)));
                    break;
                case SDL_TEXTINPUT:
                    window->text(e.text.text);
                    break;
                case SDL_TEXTEDITING:
                    window->editing(e.edit.text, e.edit.start);
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                        m_redraw = true;
                    break;
                default:
                    break;
                }
            } while (SDL_PollEvent(&e));
        }
        step();
        if (m_quitAfter > 0 && now() - started >= m_quitAfter)
            m_quit = true;
        if (m_redraw || window->isDirty() || needsFrames() || m_quit) {
            m_redraw = false;
            window->clearDirty();
            if (Image img = snapshotView(*window, scale)) {
                auto bytes = img->rgbaBytes();
                int w = std::min(pw, img->pixelWidth()), h = std::min(ph, img->pixelHeight());
                SDL_Rect area { 0, 0, w, h };
                SDL_UpdateTexture(texture, &area, bytes.data(), img->pixelWidth() * 4);
            }
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
    }
    if (!m_screenshotPath.empty()) {
        std::vector<uint8_t> pixels(size_t(pw) * ph * 4);
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), pw * 4) == 0) {
            // The window is opaque: make every pixel fully covered before encoding.
            for (size_t i = 3; i < pixels.size(); i += 4)
                pixels[i] = 255;
            if (auto shot = draw::Image::fromRGBA(pw, ph, pixels.data(), size_t(pw) * 4))
                (void)draw::writePNG(*shot, m_screenshotPath);
        }
    }
    foundation::dispatch::setMainLoopWaker(nullptr);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
    m_windowed = false;
    return foundation::success();
}

}  // namespace ui
