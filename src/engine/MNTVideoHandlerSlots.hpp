#pragma once
// The module-level state shared by the movie file operations (internal to the engine).
#include <memory>
#include <mutex>
#include <string>

#include "av/ExportSession.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"

namespace mntvideohandler {

struct Slots {
    std::mutex lock;
    // The exporter of the running (or last) export, cut or frame-rate re-export.
    av::ExportSessionPtr exporter;
    MNTVideoHandler::ProgressBlock exportProgressBlock;
    // Shared by the export and the reverse.
    std::shared_ptr<foundation::dispatch::Timer> progressTimer;
};

Slots& slots();
std::string temporaryMoviePath(const char* name);
void ensureTemporaryFolder();

}  // namespace mntvideohandler
