#pragma once
// The "menu" screen of the render tool: the editor's bottom bar over a project of two 5 s clips,
// with a row of buttons (test identifiers "fixture.*") that select one clip of each kind, as the
// timeline and the clip strip will, and a delegate that logs every message and answers the few
// that move the bar as the editor does.
#include <memory>
#include <string>

namespace ui {
class View;
}

// Builds the screen into the root view; the result keeps the delegate and the clips alive. The
// music clip plays the song file when one is given.
std::shared_ptr<void> buildMenuScreen(ui::View& root, const std::string& songPath = {});
