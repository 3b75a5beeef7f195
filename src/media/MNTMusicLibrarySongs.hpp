#pragma once
// Which music library the content manager lists (the user's by default; tests put their own).
#include <memory>

#include "system/MusicLibrary.hpp"

std::shared_ptr<sys::MusicLibrary> mntMusicLibrary();
// None restores the user's.
void mntSetMusicLibraryForTesting(std::shared_ptr<sys::MusicLibrary> library);
