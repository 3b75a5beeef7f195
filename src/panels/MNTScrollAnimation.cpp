/*
 * Keeps a table with at most one entry per scroll view, found by the view's address. animateOffset
 * ends a running move before it enters its own, the display link then sets one offset per tick,
 * and finish stops the link and drops the entry. The table has no lock, so calls and ticks must
 * share one thread.
 */
#include "panels/MNTScrollAnimation.hpp"

#include <map>

#include "ui/Animation.hpp"
#include "ui/Clock.hpp"
#include "ui/Ticker.hpp"

namespace {

struct Move {
    // Weak, so a running move does not keep a closed panel's scroll view alive.
    std::weak_ptr<ui::ScrollView> view;
    ui::Point from, to;
    double start { 0 }, duration { 0 };
    std::function<void(bool)> completion;
    std::shared_ptr<ui::DisplayLink> link;
};

std::map<const ui::ScrollView*, std::shared_ptr<Move>>& moves() {
    static std::map<const ui::ScrollView*, std::shared_ptr<Move>> m;
    return m;
}

void finish(const ui::ScrollView* key, const std::shared_ptr<Move>& move, bool finished) {
    move->link->invalidate();
    auto& all = moves();
    // The entry goes only if it is still this move, so that a newer move on the same view is left
    // alone. Erasing comes before the completion, which may therefore start another move on the
    // same view.
    if (auto it = all.find(key); it != all.end() && it->second == move)
        all.erase(it);
    if (move->completion)
        move->completion(finished);
}

}  // namespace

void MNTScrollAnimation::animateOffset(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point target, double duration,
                                       std::function<void(bool)> completion) {
    const ui::ScrollView* key = scrollView.get();
    if (auto it = moves().find(key); it != moves().end()) {
        auto old = it->second;
        moves().erase(it);
        finish(key, old, false);
    }
    auto move = std::make_shared<Move>();
    move->view = scrollView;
    move->from = scrollView->contentOffset();
    move->to = target;
    move->start = ui::now();
    move->duration = duration;
    move->completion = std::move(completion);
    // The move owns the link and the link owns its callback, so a strong reference here would make
    // a cycle that frees neither.
    std::weak_ptr<Move> weak = move;
    move->link = ui::DisplayLink::make([weak, key](ui::DisplayLink&) {
        auto m = weak.lock();
        if (!m)
            return;
        auto view = m->view.lock();
        // The view went away in mid-move: the link is stopped and the completion hears false.
        if (!view) {
            finish(key, m, false);
            return;
        }
        // A duration of 0 or less jumps to the target on the first tick and avoids the division.
        // Otherwise t is the share of time gone, at most 1: 0.1 s into 0.5 s gives 0.2.
        double t = m->duration <= 0 ? 1 : std::min(1.0, (ui::now() - m->start) / m->duration);
        double k = ui::curveProgress(ui::AnimationCurve::EaseInOut, t);
        view->setContentOffset({ m->from.x + (m->to.x - m->from.x) * k, m->from.y + (m->to.y - m->from.y) * k });
        if (t >= 1)
            finish(key, m, true);
    });
    // The table holds the only lasting strong reference to the move; without this entry it would
    // be destroyed on return and the link with it.
    moves()[key] = move;
    move->link->setPaused(false);
}

bool MNTScrollAnimation::isAnimating(const ui::ScrollView& scrollView) { return moves().count(&scrollView) != 0; }
