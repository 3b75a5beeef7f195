/*
 * Lets a later start of the app hand its file paths to the instance already running, over a Unix
 * socket in a private folder. The folder's name comes from the data folder, so instances with the
 * same data meet at the same socket. A listener claims the socket under a file lock, then its
 * thread takes one client at a time, checks the sender and the paths, and passes the accepted ones
 * to the handler on the main queue. Messages are plain text with a newline after each path.
 */
#include "system/SingleInstance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"

namespace sys::instance {

namespace {

constexpr const char* kDomain = "SingleInstance";

foundation::Error instanceError(int code, const std::string& message) { return foundation::Error(kDomain, code, message); }

// lstat does not follow a link, so a link put in the folder's place is refused. The mask rejects
// rights for group or others: 0700 passes, while 0750 leaves 050 and fails.
bool ownPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too, which leaves room for the ending zero
    // that the memset put there.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// Gives a connected descriptor that the caller must close, or -1 for a failure of any kind,
// including a path that is too long.
int connectTo(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

foundation::Result<std::string> socketFolder(const std::string& dataFolder) {
    // FNV-1a of the data folder: the same folder gives the same name in every build.
    uint64_t hash = 1469598103934665603ull;
    // The text is hashed as given, so "/data" and "/data/" lead to different folders. Callers that
    // are to meet must pass the same spelling.
    for (unsigned char c : dataFolder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits and the ending zero fill the 17 bytes; leading zeros keep the length
    // fixed.
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    std::string base;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        base = std::string(runtime) + "/montaro-" + key;
    else
        base = "/tmp/montaro-" + std::to_string(::getuid()) + "-" + key;
    // An existing folder is fine at this point because its type, owner and rights are checked
    // next. In /tmp the user id in the name keeps users with the same data folder apart.
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        return instanceError(1, "The instance folder could not be made");
    if (!ownPrivateFolder(base))
        return instanceError(2, "The instance folder is not a private folder of this user");
    return base;
}

std::string socketPath(const std::string& folder) { return folder + "/instance.sock"; }

// Relative arguments are resolved against the working directory of this process, which the running
// instance need not share. From /home/u/a, "../b.mov" becomes "/home/u/b.mov". If that fails the
// argument is kept as it is, and acceptedPaths() refuses it when it is relative.
std::vector<std::string> absolutePaths(const std::vector<std::string>& arguments) {
    std::vector<std::string> out;
    for (const auto& a : arguments) {
        if (a.empty())
            continue;
        std::error_code ec;
        auto absolute = std::filesystem::absolute(a, ec);
        out.push_back(ec ? a : absolute.lexically_normal().string());
    }
    return out;
}

std::vector<std::string> acceptedPaths(const std::vector<std::string>& paths, std::vector<std::string>* refused) {
    std::vector<std::string> out;
    for (const auto& p : paths) {
        struct stat st {};
        // An embedded zero byte would make stat() test a shorter path than the string holds.
        // stat() follows links, so a link to a regular file is accepted.
        bool ok = !p.empty() && p.front() == '/' && p.find('\0') == std::string::npos && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        // Once kMaxPaths are accepted, further good paths go to the refused list as well; refused
        // may be null when the caller does not need it.
        if (ok && out.size() < kMaxPaths)
            out.push_back(p);
        else if (refused)
            refused->push_back(p);
    }
    return out;
}

foundation::Result<std::unique_ptr<Listener>> Listener::start(const std::string& folder, Handler handler) {
    std::string path = socketPath(folder);
    sockaddr_un address;
    if (!fillAddress(path, address))
        return instanceError(3, "The instance socket's path is too long");
    // Two instances starting at once take turns here: else the second could unlink the first's
    // fresh socket as a stale one and listen beside it.
    int lock = ::open((folder + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            ::close(lock);
        return instanceError(5, "The instance lock could not be taken");
    }
    // Closing the descriptor releases the lock on every return below. On success that is after
    // listen(), so the next starter's connect finds a live socket and does not unlink it.
    struct LockRelease {
        int fd;
        ~LockRelease() { ::close(fd); }
    } release { lock };
    // A socket that nobody answers on is left over from an ended instance.
    if (int fd = connectTo(path); fd >= 0) {
        ::close(fd);
        return instanceError(kAnotherInstanceRuns, "Another instance is running");
    }
    ::unlink(path.c_str());
    // From here a failed step destroys the listener, whose destructor closes what was opened and
    // copes with a thread that never started.
    std::unique_ptr<Listener> listener(new Listener());
    listener->m_path = path;
    listener->m_handler = std::move(handler);
    listener->m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The order matters: bind creates the socket file, chmod narrows its rights, and just then
    // does listen let clients connect.
    if (listener->m_fd < 0 || ::bind(listener->m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(listener->m_fd, 8) != 0 || ::pipe2(listener->m_wake, O_CLOEXEC) != 0)
        return instanceError(errno == EADDRINUSE ? kAnotherInstanceRuns : 5, "The instance socket could not be made");
    // The thread starts last, when the fields it reads are set. The plain pointer stays valid when
    // the unique_ptr is moved, and the destructor joins the thread before the object goes.
    auto* raw = listener.get();
    listener->m_thread = std::thread([raw] { raw->run(); });
    return listener;
}

Listener::~Listener() {
    // Setting the flag before writing the byte lets the woken thread leave its loop at the next
    // test.
    m_stop = true;
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void Listener::run() {
    while (!m_stop.load()) {
        pollfd fds[2] = { { m_fd, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        // The wake byte is not read; its arrival just leads back to the test of m_stop. The
        // timeout makes that test happen at least once a second while idle.
        if (::poll(fds, 2, 1000) <= 0 || (fds[1].revents & POLLIN))
            continue;
        int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // The kernel supplies these credentials for the connected peer, so the check does not
        // depend on anything the client sends.
        ucred peer {};
        socklen_t length = sizeof peer;
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            foundation::logMessage("instance: a hand-over from another user was refused");
            ::close(client);
            continue;
        }
        std::string message;
        bool tooLong = false;
        for (;;) {
            // The limit applies to each wait, not to the whole message. Clients are served one
            // after another, so a silent one holds up the others for two seconds at most.
            pollfd in { client, POLLIN, 0 };
            if (::poll(&in, 1, 2000) <= 0)
                break;
            char buffer[4096];
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            // The size is tested before the append, so message never grows past kMaxMessageBytes.
            if (message.size() + size_t(n) > kMaxMessageBytes) {
                tooLong = true;
                break;
            }
            message.append(buffer, size_t(n));
        }
        (void)::send(client, "ok\n", 3, MSG_NOSIGNAL);
        ::close(client);
        if (tooLong) {
            foundation::logMessage("instance: a hand-over longer than the bound was refused");
            continue;
        }
        // One path a line.
        std::vector<std::string> paths;
        size_t start = 0;
        // "/a\n\n/b" gives "/a" and "/b": empty lines are dropped and the last line needs no
        // newline.
        while (start < message.size()) {
            size_t end = message.find('\n', start);
            std::string line = message.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty())
                paths.push_back(line);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        std::vector<std::string> refused;
        auto accepted = acceptedPaths(paths, &refused);
        if (!refused.empty())
            foundation::logFormat("instance: %zu handed-over path(s) refused (relative, missing or not a file)", refused.size());
        if (accepted.empty())
            continue;
        // The queued call owns copies of the handler and the paths, so it does not touch the
        // listener, which may be gone by then.
        auto handler = m_handler;
        foundation::dispatch::asyncMain([handler, accepted = std::move(accepted)]() mutable { handler(std::move(accepted)); });
    }
}

// False when no instance can be reached or sending breaks off. The write side is shut down after
// the last byte, which the reader sees as the end of the message.
bool sendToRunningInstance(const std::string& folder, const std::vector<std::string>& paths) {
    int fd = connectTo(socketPath(folder));
    if (fd < 0)
        return false;
    std::string message;
    for (const auto& p : paths)
        if (p.find('\n') == std::string::npos)
            message += p + "\n";
    size_t sent = 0;
    bool ok = true;
    while (sent < message.size()) {
        // send() may take part of the data, hence the running offset. MSG_NOSIGNAL turns a closed
        // peer into an error return, where SIGPIPE could end the process.
        ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            ok = false;
            break;
        }
        sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    // Wait for the answer, so the files are known to have arrived before this instance ends.
    pollfd in { fd, POLLIN, 0 };
    char answer[8];
    if (ok && ::poll(&in, 1, 5000) > 0)
        ok = ::recv(fd, answer, sizeof answer, 0) > 0;
    ::close(fd);
    return ok;
}

}  // namespace sys::instance
