#pragma once
// The top bar that the trim screens share: the title in the middle, BACK at the left and DONE at
// the right. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "ui/Control.hpp"
#include "ui/Label.hpp"

namespace mntclipscreens {

struct TrimTopBar {
    static constexpr double kHeight = 50;
    static constexpr double kButtonWidth = 75;

    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Button> back;
    std::shared_ptr<ui::Button> done;

    // Adds the bar's views to the screen's view; the buttons' test identifiers are
    // PREFIX.back and PREFIX.done.
    static TrimTopBar add(ui::View& root, const std::string& titleKey, const std::string& testPrefix, std::function<void()> onBack,
                          std::function<void()> onDone);
    // BACK and DONE call the screen's cancelButtonTapped and doneButtonTapped while it lives.
    template <class Screen>
    static TrimTopBar add(ui::View& root, const std::string& titleKey, const std::string& testPrefix, const std::shared_ptr<Screen>& screen) {
        std::weak_ptr<Screen> weak = screen;
        return add(
            root, titleKey, testPrefix,
            [weak] {
                if (auto s = weak.lock())
                    s->cancelButtonTapped();
            },
            [weak] {
                if (auto s = weak.lock())
                    s->doneButtonTapped();
            });
    }
    // Across the given width, kHeight high from the top.
    void layout(double width, double top) const;
};

}  // namespace mntclipscreens
