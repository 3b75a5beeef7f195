#pragma once
// Start-up of the engine: installs what the project model asks of it (the trimmer that
// preparations use, the frame grab, and the composition hooks). Safe to call more than once;
// each part only fills its own hooks.
void MNTInstallEngine();
