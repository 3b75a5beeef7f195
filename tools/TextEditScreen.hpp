#pragma once
// The "text-edit" screen of the render tool: the text entry screen presented over a backdrop for a
// new text clip. When it closes, the backdrop shows the clip's stored text (line breaks visible)
// and the text is logged, so a script's shots show the re-wrap.
#include <memory>

namespace ui {
class ViewController;
}

// Presents the screen; the result keeps the clip and the delegate alive.
std::shared_ptr<void> buildTextEditScreen(const std::shared_ptr<ui::ViewController>& root);
