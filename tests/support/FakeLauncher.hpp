/*
 * Stands in for the system launcher: tests fill the public tables, run the code under test and
 * then read back the recorded argument lists.
 */
#pragma once
// A launcher that starts nothing: it records argument lists and answers from tables.
#include <map>
#include <set>

#include "system/Handoff.hpp"

namespace testsupport {

class FakeLauncher : public sys::Launcher {
public:
    std::set<std::string> programs { "xdg-mime", "xdg-open", "xdg-email" };
    // "x-scheme-handler/fb" or "video/quicktime" -> desktop file.
    std::map<std::string, std::string> handlers;
    std::string fileType { "video/quicktime" };
    bool spawnSucceeds { true };
    std::vector<std::vector<std::string>> captured;
    std::vector<std::vector<std::string>> spawned;

    bool available(const std::string& program) override { return programs.count(program) > 0; }
    std::optional<std::string> capture(const std::vector<std::string>& argv) override {
        captured.push_back(argv);
        // A type without a handler gives an empty string, as from a program that ran and printed
        // nothing. An empty optional is kept for commands not imitated here.
        if (argv.size() == 4 && argv[0] == "xdg-mime" && argv[2] == "default") {
            auto it = handlers.find(argv[3]);
            return it == handlers.end() ? std::string() : it->second + "\n";
        }
        if (argv.size() == 4 && argv[0] == "xdg-mime" && argv[2] == "filetype")
            return fileType + "\n";
        return std::nullopt;
    }
    bool spawn(const std::vector<std::string>& argv) override {
        // Recorded before the result is chosen, so refused starts are listed too.
        spawned.push_back(argv);
        return spawnSucceeds;
    }
};

}  // namespace testsupport
