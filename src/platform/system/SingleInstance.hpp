#pragma once
// One running app per user and data folder. The first instance listens on a UNIX socket in a
// folder only the user can enter ($XDG_RUNTIME_DIR/montaro-<key>, else /tmp/montaro-<uid>-<key>,
// the key naming the data folder); a later one hands its files to it and ends, because two
// instances would write one data folder at once. The
// listener takes only peers of its own user (SO_PEERCRED), reads bounded messages, and passes
// on only absolute paths of existing regular files.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Error.hpp"

namespace sys::instance {

inline constexpr size_t kMaxMessageBytes = 64u << 10;
inline constexpr size_t kMaxPaths = 64;
// The error code of Listener::start when another instance already listens.
inline constexpr int kAnotherInstanceRuns = 4;

// The folder of the socket, made (0700) when missing; an error when it is a link, not ours, or
// open to others.
foundation::Result<std::string> socketFolder(const std::string& dataFolder);
std::string socketPath(const std::string& folder);

// Absolute forms of command-line paths (relative ones against the working folder).
std::vector<std::string> absolutePaths(const std::vector<std::string>& arguments);
// The paths a message may carry: absolute, existing regular files; the others are refused.
std::vector<std::string> acceptedPaths(const std::vector<std::string>& paths, std::vector<std::string>* refused = nullptr);

class Listener {
public:
    using Handler = std::function<void(std::vector<std::string> paths)>;
    // Binds the socket (replacing a stale one that no instance answers on). The handler runs on
    // the main queue with the accepted paths of each message. An error when another instance
    // already listens there.
    static foundation::Result<std::unique_ptr<Listener>> start(const std::string& folder, Handler handler);
    ~Listener();

private:
    Listener() = default;
    void run();
    int m_fd { -1 };
    int m_wake[2] { -1, -1 };
    std::string m_path;
    Handler m_handler;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
};

// Hands the paths to the instance listening in the folder; false when none answers.
bool sendToRunningInstance(const std::string& folder, const std::vector<std::string>& paths);

}  // namespace sys::instance
