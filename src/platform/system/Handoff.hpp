#pragma once
// Hand-offs to other desktop apps through xdg-utils: whether an address scheme has a handler,
// opening addresses, the mail composer and the open-in menu for a file. Programs are started
// with an argument list (never through a shell) and every file handed over is an absolute path.
// Nothing comes back from the started app; a missing tool means the hand-off is unavailable.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sys {

// Starts programs; tests install a fake that records the argument lists.
class Launcher {
public:
    virtual ~Launcher() = default;
    // The program is on PATH and can be run.
    virtual bool available(const std::string& program) = 0;
    // Runs to its end; its standard output, or none when it could not run or failed.
    virtual std::optional<std::string> capture(const std::vector<std::string>& argv) = 0;
    // Starts it without waiting; true when it started.
    virtual bool spawn(const std::vector<std::string>& argv) = 0;
};

std::shared_ptr<Launcher> makeProcessLauncher();

class Handoff {
public:
    static Handoff& shared();
    void setLauncher(std::shared_ptr<Launcher> launcher);
    std::shared_ptr<Launcher> launcher() const { return m_launcher; }

    // The scheme of the address ("fb" of "fb://") names a desktop file as its default handler.
    bool canOpenURL(const std::string& url);
    // xdg-open with the address; false when it did not start.
    bool openURL(const std::string& url);

    // The mail composer is xdg-email.
    bool canSendMail();
    // Opens the user's mail client with the message; true when the client started. The
    // attachment must be an absolute path.
    bool composeMail(const std::string& subject, const std::string& body, const std::string& attachmentPath);
    // A message to recipients ("Name<address>" or a plain address; none lets the user choose)
    // without an attachment. A
    // recipient led by "-" or holding control characters is refused (it would read as an option).
    bool composeMailTo(const std::vector<std::string>& recipients, const std::string& subject, const std::string& body);
    // No text-message composer on a desktop.
    bool canSendText() const { return false; }

    // The open-in menu: the desktop's default app for the file's type opens it. True when a
    // handler exists and started ("shown"). The path must be absolute.
    bool openFileInOtherApp(const std::string& path);

    // Letters, digits, "+", "-" and "." only, led by a letter; none otherwise.
    static std::optional<std::string> schemeOfURL(const std::string& url);

private:
    Handoff();
    bool hasDefaultHandler(const std::string& mimeType);
    std::shared_ptr<Launcher> m_launcher;
};

}  // namespace sys
