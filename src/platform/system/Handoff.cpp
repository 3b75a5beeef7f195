/*
 * Starts the xdg command-line tools as child processes and turns their exit status and output into
 * yes-or-no answers. ProcessLauncher does the process work, while Handoff checks the input, builds
 * the argument lists and passes them to whichever launcher is installed. Questions to xdg-mime go
 * through capture, which blocks the caller until the tool ends. Opening an address, a mail or a
 * file goes through spawn, which returns as soon as the tool has started.
 */
#include "system/Handoff.hpp"

#include <algorithm>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/Log.hpp"

// Passed to posix_spawnp so that the tools run with the app's own environment.
extern char** environ;

namespace sys {

namespace {

// The pointers borrow the strings of argv, so argv must stay alive and unchanged until the spawn
// call returns. The closing null marks the end of the list for posix_spawnp.
std::vector<char*> argumentPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const auto& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Accepts one line with at least one character before the suffix: "viewer.desktop\n" is trimmed
// and passes, while ".desktop" alone is exactly 8 long and fails. Blank output, meaning no default
// is set, fails too.
bool namesDesktopFile(const std::optional<std::string>& output) {
    if (!output)
        return false;
    std::string name = trimmed(*output);
    return name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0 && name.find('\n') == std::string::npos;
}

class ProcessLauncher : public Launcher {
public:
    // Empty PATH entries are skipped, so the current folder is not searched through them.
    bool available(const std::string& program) override {
        const char* path = getenv("PATH");
        std::stringstream folders(path ? path : "/usr/bin:/bin");
        std::string folder;
        while (std::getline(folders, folder, ':')) {
            if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
                return true;
        }
        return false;
    }

    std::optional<std::string> capture(const std::vector<std::string>& argv) override {
        if (argv.empty())
            return std::nullopt;
        int pipeEnds[2];
        // Close-on-exec keeps both ends out of programs started meanwhile by other threads; a
        // stray write end there would hold off the end of output. The copy that dup2 makes on
        // standard output stays open in the child.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return std::nullopt;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        auto pointers = argumentPointers(argv);
        pid_t pid = 0;
        int started = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end has to go before the loop, or read would wait for an end of file
        // that cannot come.
        close(pipeEnds[1]);
        if (started != 0) {
            close(pipeEnds[0]);
            return std::nullopt;
        }
        std::string output;
        char buffer[4096];
        for (;;) {
            ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            // Output past 64 KiB is read but dropped, so the child does not block on a full pipe.
            // The test comes before the append, so up to 65535 + 4096 bytes can be kept.
            if (output.size() < (1 << 16))
                output.append(buffer, size_t(got));
        }
        close(pipeEnds[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Output of a tool that was killed or reported an error is thrown away.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::nullopt;
        return output;
    }

    bool spawn(const std::vector<std::string>& argv) override {
        if (argv.empty())
            return false;
        auto pointers = argumentPointers(argv);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, pointers.data(), environ) != 0)
            return false;
        // Reaped on its own thread so no zombie stays; the app's result is not ours to know.
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        return true;
    }
};

}  // namespace

std::shared_ptr<Launcher> makeProcessLauncher() { return std::make_shared<ProcessLauncher>(); }

Handoff& Handoff::shared() {
    static auto* handoff = new Handoff();
    return *handoff;
}

Handoff::Handoff() : m_launcher(makeProcessLauncher()) {}

// Null puts the real process launcher back, so m_launcher is not left empty.
void Handoff::setLauncher(std::shared_ptr<Launcher> launcher) { m_launcher = launcher ? std::move(launcher) : makeProcessLauncher(); }

std::optional<std::string> Handoff::schemeOfURL(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::nullopt;
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    std::string scheme = url.substr(0, colon);
    for (auto& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

bool Handoff::hasDefaultHandler(const std::string& mimeType) {
    if (!m_launcher->available("xdg-mime"))
        return false;
    return namesDesktopFile(m_launcher->capture({ "xdg-mime", "query", "default", mimeType }));
}

bool Handoff::canOpenURL(const std::string& url) {
    auto scheme = schemeOfURL(url);
    return scheme && hasDefaultHandler("x-scheme-handler/" + *scheme);
}

bool Handoff::openURL(const std::string& url) {
    // An address that does not start with a scheme could be read as a file or an option.
    if (!schemeOfURL(url) || !m_launcher->available("xdg-open")) {
        foundation::logFormat("cannot open %s", url.c_str());
        return false;
    }
    return m_launcher->spawn({ "xdg-open", url });
}

bool Handoff::canSendMail() { return m_launcher->available("xdg-email"); }

// The attachment is required here: an empty path is refused just like a relative one.
bool Handoff::composeMail(const std::string& subject, const std::string& body, const std::string& attachmentPath) {
    if (!canSendMail() || attachmentPath.empty() || attachmentPath.front() != '/')
        return false;
    return m_launcher->spawn({ "xdg-email", "--utf8", "--subject", subject, "--body", body, "--attach", attachmentPath });
}

bool Handoff::composeMailTo(const std::vector<std::string>& recipients, const std::string& subject, const std::string& body) {
    if (!canSendMail())
        return false;
    std::vector<std::string> argv { "xdg-email", "--utf8", "--subject", subject, "--body", body };
    for (const auto& to : recipients) {
        // Compared as unsigned, so the bytes of UTF-8 names (0x80 and up) pass. One bad recipient
        // refuses the whole message, before anything is started.
        bool control = std::any_of(to.begin(), to.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
        if (to.empty() || to.front() == '-' || control)
            return false;
        argv.push_back(to);
    }
    return m_launcher->spawn(argv);
}

// Runs xdg-mime twice, first for the file's type and then for that type's handler. The type is
// trimmed because the tool ends its line with a newline, which would spoil the second query.
bool Handoff::openFileInOtherApp(const std::string& path) {
    if (path.empty() || path.front() != '/' || !m_launcher->available("xdg-mime") || !m_launcher->available("xdg-open"))
        return false;
    auto type = m_launcher->capture({ "xdg-mime", "query", "filetype", path });
    if (!type || trimmed(*type).empty() || !hasDefaultHandler(trimmed(*type)))
        return false;
    return m_launcher->spawn({ "xdg-open", path });
}

}  // namespace sys
