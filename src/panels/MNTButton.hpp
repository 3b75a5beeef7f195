#pragma once
// A text button that measures its own title; panels size their tool buttons textWidth + 14. It
// also places its content to the left, centre or right of its bounds (after the content insets).
#include "ui/Control.hpp"

class MNTButton : public ui::Button {
public:
    using ui::Button::Button;
    enum class ContentAlignment { Center = 0, Left = 1, Right = 2 };

    // The width of the current title in the title label's font.
    double textWidth();
    ContentAlignment contentHorizontalAlignment() const { return m_alignment; }
    void setContentHorizontalAlignment(ContentAlignment a) { m_alignment = a; setNeedsLayout(); }
    void layoutSubviews() override;

private:
    ContentAlignment m_alignment { ContentAlignment::Center };
};
