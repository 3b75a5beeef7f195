#pragma once
// The "editor" screen of montaro-render: the editor on a stored project that holds every clip
// kind (two generated movies with a dissolve between them, a sound effect, music, a voice-over,
// a video effect, a text, a picture and a filter), presented as the app presents it.
#include <memory>
#include <string>
#include <vector>

#include "ui/Simulator.hpp"
#include "ui/Window.hpp"

struct EditorScreen {
    std::shared_ptr<void> keepAlive;
    std::string error;  // why the fixture could not be made ("" when it was)
};

// Runs ffmpeg with the arguments (after "-y", quiet); true when it succeeded.
bool runFfmpeg(std::vector<std::string> args);

// Makes the fixture in a data folder of its own (MONTARO_HOME) and shows the editor on it.
EditorScreen showEditorScreen(ui::Window& window, ui::Simulator& sim);
