#pragma once
// The content browsers of the render tool, presented as cards over a plain root and fed by the
// fake content backend on a local port (packs and items below, nothing else reachable).
#include <memory>

namespace ui {
class Simulator;
class ViewController;
}

// Presents the sound-effect browser with its packs loaded; the result keeps the backend alive.
std::shared_ptr<void> buildSoundEffectBrowser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root);
// The music picker (the first pack is the built-in one; the last is the music library).
std::shared_ptr<void> buildMusicBrowser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root);
// The video-effect browser with a pack of effects not yet downloaded.
std::shared_ptr<void> buildVideoEffectBrowser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root);

// Presents the stock-video search with a page of results whose thumbnails come from a local
// server; the result keeps the servers alive.
std::shared_ptr<void> buildStockVideoScreen(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root);
// The image picker with a page of stock results in the grid.
std::shared_ptr<void> buildImagePicker(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root);
