#pragma once
// The four packs that ship with the app and their rows, and how backend rows read numbers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/MNTContentManager.hpp"

struct MNTBuiltInRow {
    const char* name;
    const char* fileName;
};

// The pack entries "UpliftingMusicPack", "SirensSoundFX", "CinematicSoundFX", "AmbientSoundFX".
MNTProductList mntBuiltInPacks();
// The rows of a built-in pack in table order; none for any other pack.
const std::vector<MNTBuiltInRow>* mntBuiltInPackRows(const std::string& productID);
// The pack's items, new on every call: MNTBundleMusic, extension "mp3", orders 1, 2, ...
MNTSoundList mntBuiltInPackItems(const std::string& productID);
// Every built-in file name, for the generated sound resources.
std::vector<std::string> mntBuiltInFileNames();
// Where the built-in file of that name is: "<folder>/<fileName>.mp3", the folder being the
// setting "sounds.builtInFolder" (by default the one the build writes).
std::string mntBuiltInSoundPath(const std::string& fileName);

// A number or a numeric string as an integer (fractions cut, out of range clamped); else 0.
int64_t mntIntegerValue(const nlohmann::json& value);
