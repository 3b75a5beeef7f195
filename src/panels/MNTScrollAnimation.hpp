#pragma once
// Moves a scroll view's offset to a target over a duration on display-link ticks, with the
// default ease-in-out curve. Every frame sets the offset, so the scroll view's delegate hears each
// step; the completion runs after the last one (finished false when a newer move replaced it).
#include <functional>
#include <memory>

#include "ui/ScrollView.hpp"

class MNTScrollAnimation {
public:
    static void animateOffset(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point target, double duration,
                              std::function<void(bool finished)> completion = {});
    // Whether a move runs on the scroll view.
    static bool isAnimating(const ui::ScrollView& scrollView);
};
