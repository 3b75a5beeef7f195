#include "support/TestSupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/Files.hpp"
#include "foundation/Format.hpp"

namespace testsupport {

TempDir::TempDir(const std::string& prefix) {
    std::string base = foundation::paths::systemTemporaryDirectory() + prefix + "XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

TempDir::~TempDir() { (void)foundation::files::removeItem(m_path); }

LogCapture::LogCapture() {
    m_previous = foundation::setLogSink([this](const std::string& line) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
    });
}

LogCapture::~LogCapture() { foundation::setLogSink(std::move(m_previous)); }

bool LogCapture::has(const std::string& text) const {
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

int run(const std::vector<std::string>& argv, std::string* output) {
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, 0);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
bool ffmpeg(std::vector<std::string> args) {
    std::vector<std::string> argv = { "ffmpeg", "-hide_banner", "-loglevel", "error", "-y" };
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    int rc = run(argv, &out);
    if (rc != 0)
        std::fprintf(stderr, "ffmpeg failed (%d): %s\n", rc, out.c_str());
    return rc == 0;
}
}  // namespace

bool makeMovie(const std::string& path, const MovieOptions& o) {
    std::string size = foundation::format("%dx%d", o.width, o.height);
    std::string rate = foundation::format("%g", o.fps);
    std::string dur = foundation::format("%g", o.seconds);
    std::string video = o.videoSource;
    const bool odd = o.width % 2 || o.height % 2;
    if (video.empty()) {
        // The sources round odd sizes down to even ones: an odd size is cut from a bigger picture.
        std::string made = odd ? foundation::format("%dx%d", o.width + o.width % 2, o.height + o.height % 2) : size;
        video = o.color.empty() ? "testsrc2=size=" + made + ":rate=" + rate + ":duration=" + dur
                                : "color=c=" + o.color + ":size=" + made + ":rate=" + rate + ":duration=" + dur;
        if (odd)
            video += foundation::format(",format=yuv444p,crop=%d:%d:0:0", o.width, o.height);
    }
    std::vector<std::string> args = { "-f", "lavfi", "-i", video };
    if (o.audio) {
        args.insert(args.end(), { "-f", "lavfi", "-i",
                                  foundation::format("sine=frequency=%g:sample_rate=%d:duration=%s", o.audioFrequency, o.sampleRate, dur.c_str()) });
    }
    // 4:2:0 needs even sides: an odd-sized movie is written in 4:4:4.
    const char* pixelFormat = odd && o.videoSource.empty() ? "yuv444p" : "yuv420p";
    args.insert(args.end(), { "-t", dur, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", pixelFormat, "-g", "15" });
    if (o.audio)
        args.insert(args.end(), { "-c:a", "aac", "-ac", "2", "-shortest" });
    std::string target = path;
    if (o.rotation != 0) {
        target = path + ".norot." + o.container;
    }
    args.push_back(target);
    if (!ffmpeg(args))
        return false;
    if (o.rotation != 0) {
        // The mov muxer turns the rotate tag into the track's display matrix, without re-encoding.
        bool ok = ffmpeg({ "-i", target, "-c", "copy", "-metadata:s:v:0", foundation::format("rotate=%d", o.rotation), path });
        std::remove(target.c_str());
        return ok;
    }
    return true;
}

bool makeImage(const std::string& path, int width, int height, const std::string& color) {
    return ffmpeg({ "-f", "lavfi", "-i", foundation::format("color=c=%s:size=%dx%d", color.c_str(), width, height), "-frames:v", "1", path });
}

bool makeAudio(const std::string& path, double seconds, double frequency, int sampleRate) {
    return ffmpeg({ "-f", "lavfi", "-i", foundation::format("sine=frequency=%g:sample_rate=%d:duration=%g", frequency, sampleRate, seconds), path });
}

}  // namespace testsupport
