/*
 * Keeps one set of overlay views in a single shared state and reuses it for every message. The
 * show calls hop to the main queue when needed and meet in present, which builds the views on
 * first use, applies the style, fills in the text and mark, attaches the overlay to the key window
 * and lays out the box. Errors and successes also start a timer that calls dismiss; a plain wait
 * stays until dismiss is called or another message replaces it.
 */
#include "ui/ProgressOverlay.hpp"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "foundation/Dispatch.hpp"
#include "foundation/NotificationCenter.hpp"
#include "foundation/Utf8.hpp"
#include "ui/Application.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/SegmentedControl.hpp"
#include "ui/Ticker.hpp"

namespace ui {

namespace {

// Covers the window; a touch anywhere on it is a touch on the overlay.
class OverlayView : public View {
public:
    using View::View;
    // Copied from the style by applyStyle before the overlay is redrawn.
    bool dims { false };
    // Darker at the edges than behind the box, so the screen stays readable but out of reach.
    void draw(Canvas& canvas, const Rect&) override {
        if (!dims)
            return;
        Rect b = bounds();
        canvas.paint([&](cairo_t* cr) {
            // Half the diagonal, so the darkest stop falls exactly on the corners: 250 for a 300
            // by 400 window.
            double r = std::hypot(b.size.width, b.size.height) / 2;
            cairo_pattern_t* g = cairo_pattern_create_radial(b.midX(), b.midY(), 0, b.midX(), b.midY(), r);
            cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.25);
            cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.6);
            cairo_rectangle(cr, 0, 0, b.size.width, b.size.height);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            // The context holds its own reference to the pattern, so this gives up only the one
            // taken at creation.
            cairo_pattern_destroy(g);
        });
    }
    void touchesBegan(const TouchSet&, const Event&) override {
        foundation::NotificationCenter::defaultCenter().post(kProgressOverlayTouchNotification);
    }
    // The later phases of a touch do nothing here; the notification goes out when it begins.
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesEnded(const TouchSet&, const Event&) override {}
    void touchesCancelled(const TouchSet&, const Event&) override {}
};

// Everything the overlay remembers between calls. The views stay here after a dismiss, detached
// from the window, ready for the next message.
struct State {
    std::shared_ptr<OverlayView> overlay;
    std::shared_ptr<View> box;
    std::shared_ptr<Label> label;
    std::shared_ptr<Label> errorMark;
    std::shared_ptr<ImageView> markImage;
    ProgressOverlayStyle style;
    std::shared_ptr<ActivityIndicatorView> indicator;
    std::shared_ptr<Timer> errorTimer;
    std::string status;
    bool error { false };
    bool success { false };
};

// Created on first use, so a style can be set before any view exists.
State& state() {
    static State s;
    return s;
}

// Runs its body once; later calls return at the first check. Colours and fonts set here are
// starting values that applyStyle overwrites before the overlay is shown.
void build() {
    State& s = state();
    if (s.overlay)
        return;
    s.overlay = View::make<OverlayView>(Screen::main().bounds());
    s.overlay->setAutoresizingMask(AutoresizingFlexibleSize);
    s.overlay->setTestId("progress.overlay");
    s.box = View::make();
    s.box->setBackgroundColor(gray(0.1, 0.9));
    s.box->setCornerRadius(14);
    // Leaves touches on the box to the overlay around it, so they also count as touches on the
    // overlay.
    s.box->setUserInteractionEnabled(false);
    s.box->setTestId("progress.box");
    s.overlay->addSubview(s.box);
    s.indicator = View::make<ActivityIndicatorView>(ActivityIndicatorView::Style::Large);
    s.indicator->setTestId("progress.indicator");
    s.box->addSubview(s.indicator);
    s.errorMark = View::make<Label>();
    s.errorMark->setText("\u2715");
    s.errorMark->setTextAlignment(TextAlignment::Center);
    s.errorMark->setTextColor(Color::white());
    s.errorMark->setFont(systemFont(30));
    s.errorMark->setTestId("progress.error");
    s.box->addSubview(s.errorMark);
    s.markImage = View::make<ImageView>();
    s.markImage->setContentMode(ContentMode::ScaleAspectFit);
    s.markImage->setTestId("progress.mark");
    s.box->addSubview(s.markImage);
    s.label = View::make<Label>();
    s.label->setNumberOfLines(0);
    s.label->setTextAlignment(TextAlignment::Center);
    s.label->setTextColor(Color::white());
    s.label->setFont(systemFont(15));
    s.label->setTestId("progress.status");
    s.box->addSubview(s.label);
}

// The style's colours, font, radius and ring.
void applyStyle() {
    // Needs the views from build. Since present calls this for each message, a changed style shows
    // from the next message on.
    State& s = state();
    const auto& st = s.style;
    Color text = st.light ? gray(0.1) : Color::white();
    s.box->setBackgroundColor(st.light ? gray(0.96, 0.95) : gray(0.1, 0.9));
    s.box->setCornerRadius(st.cornerRadius);
    s.label->setTextColor(text);
    s.label->setFont(st.font ? st.font : systemFont(15));
    s.errorMark->setTextColor(text);
    s.indicator->setColor(st.light ? gray(0.25) : Color::white());
    s.indicator->setLineWidth(st.ringThickness);
    s.overlay->dims = st.dimsBackground;
    s.overlay->setNeedsDisplay();
}

// Sizes the box around the status and centres it in the overlay, so the status text, font and
// overlay frame must be set first. Without text the box is 100 by 80. A text measuring 150 by 18
// gives 182 by 110: 16 points on both sides, and 20 + 40 + 12 + 18 + 20 from top to bottom.
void layout() {
    State& s = state();
    Rect b = s.overlay->bounds();
    double textWidth = 200;
    Size ts = s.status.empty() ? Size {} : s.label->sizeThatFits({ textWidth, 1e6 });
    // The text counts for at most 200 points, so the box stays between 100 and 232 wide.
    double w = std::max(100.0, std::min(textWidth, ts.width) + 32);
    double top = 20, mark = 40;
    double h = top + mark + (s.status.empty() ? 20 : 12 + ts.height + 20);
    s.box->setFrame(Rect::make(b.midX() - w / 2, b.midY() - h / 2, w, h));
    // The ring, the drawn mark and the picture share the same 40-point band; present decides which
    // of them shows.
    s.indicator->setCenter({ w / 2, top + mark / 2 });
    s.errorMark->setFrame(Rect::make(0, top, w, mark));
    s.markImage->setFrame(Rect::make(w / 2 - mark / 2, top, mark, mark));
    s.label->setFrame(Rect::make(16, top + mark + 12, w - 32, ts.height));
}

// error: the cross; success: the check mark; both go away by themselves.
void present(const std::string& status, bool error, bool success = false) {
    build();
    State& s = state();
    auto window = Application::shared().keyWindow();
    // With no key window the call is dropped before anything changes, so an earlier message keeps
    // its state and its timer.
    if (!window) {
        return;
    }
    // Without this, the timer of an earlier error would dismiss the message shown now.
    if (s.errorTimer) {
        s.errorTimer->invalidate();
        s.errorTimer.reset();
    }
    s.status = status;
    s.error = error;
    s.success = success;
    s.label->setText(status);
    s.label->setHidden(status.empty());
    applyStyle();
    s.errorMark->setText(success ? "\u2713" : "\u2715");
    // Success is tested first, so it wins if both flags are set; a plain wait has no picture.
    Image picture = success ? s.style.successImage : error ? s.style.errorImage : nullptr;
    // Icons are drawn white; on the light box they take the text's colour.
    if (picture && s.style.light)
        picture = tintedImage(picture, gray(0.1));
    s.markImage->setImage(picture);
    s.markImage->setHidden(!picture);
    // The text mark stands in only when the style has no picture for this result.
    s.errorMark->setHidden((!error && !success) || picture);
    if (error || success)
        s.indicator->stopAnimating();
    else
        s.indicator->startAnimating();
    // A new status on the same window skips this, so the overlay stays attached and just its
    // content changes. If the key window has changed, the overlay moves to it and takes its size.
    if (s.overlay->superview() != window.get()) {
        s.overlay->removeFromSuperview();
        s.overlay->setFrame(window->bounds());
        window->addSubview(s.overlay);
        window->keepOnTop(s.overlay);
    }
    // Comes after the attachment, since the box is centred in the frame the overlay has just been
    // given.
    layout();
    if (error || success)
        s.errorTimer = Timer::scheduled(ProgressOverlay::errorDuration(status), false, [](Timer&) { ProgressOverlay::dismiss(); });
}

}  // namespace

// Callers on another thread are moved to the main queue rather than touching the views.
void ProgressOverlay::show() { showWithStatus(""); }

void ProgressOverlay::showWithStatus(const std::string& status) {
    if (!foundation::dispatch::isMainThread()) {
        // The text is captured by value because the caller's string may be gone when the queue
        // runs the block. Until then the status queries still report the old message.
        foundation::dispatch::asyncMain([status] { present(status, false); });
        return;
    }
    present(status, false);
}

void ProgressOverlay::showError(const std::string& text) {
    if (!foundation::dispatch::isMainThread()) {
        foundation::dispatch::asyncMain([text] { present(text, true); });
        return;
    }
    present(text, true);
}

void ProgressOverlay::showSuccess(const std::string& text) {
    if (!foundation::dispatch::isMainThread()) {
        foundation::dispatch::asyncMain([text] { present(text, false, true); });
        return;
    }
    present(text, false, true);
}

void ProgressOverlay::dismiss() {
    if (!foundation::dispatch::isMainThread()) {
        foundation::dispatch::asyncMain([] { dismiss(); });
        return;
    }
    // The timer is stopped before the visibility check, so none is left running even when the
    // overlay is already off the window.
    State& s = state();
    if (s.errorTimer) {
        s.errorTimer->invalidate();
        s.errorTimer.reset();
    }
    if (!s.overlay || !s.overlay->superview())
        return;
    s.indicator->stopAnimating();
    s.overlay->removeFromSuperview();
    // The message is forgotten, but the views and the style are kept for next time.
    s.status.clear();
    s.error = false;
    s.success = false;
}

// Stores the style only; an overlay already on screen keeps its look until the next message.
void ProgressOverlay::setStyle(const ProgressOverlayStyle& style) { state().style = style; }
const ProgressOverlayStyle& ProgressOverlay::style() { return state().style; }

// Being attached to a superview is what counts as visible; the other queries build on this test.
bool ProgressOverlay::isVisible() { return state().overlay && state().overlay->superview(); }
std::string ProgressOverlay::status() { return isVisible() ? state().status : std::string(); }
bool ProgressOverlay::isShowingError() { return isVisible() && state().error; }
bool ProgressOverlay::isShowingSuccess() { return isVisible() && state().success; }

double ProgressOverlay::errorDuration(const std::string& text) {
    // Long enough to read: half a second plus a little per character, within 1.5 to 5 seconds.
    double readable = std::clamp(0.5 + 0.06 * double(foundation::utf8::length(text)), 1.5, 5.0);
    // The style's minimum is applied after the limits, so a minimum of 8 does exceed the 5
    // seconds.
    return std::max(readable, state().style.minimumDismissTime);
}

}  // namespace ui
