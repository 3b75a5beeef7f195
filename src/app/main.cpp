// The Montaro program: sets up the main thread and hands over to the app shell.
#include <cstdio>
#include <cstring>

#include "draw/Font.hpp"
#include "foundation/Dispatch.hpp"

int main(int argc, char** argv) {
    foundation::dispatch::bindMainThread();
    // The app's font names resolve the same on every machine.
    if (auto fonts = draw::loadAppFonts(); !fonts.ok())
        std::fprintf(stderr, "Montaro: %s\n", fonts.error().description().c_str());
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::puts("Montaro 0.1");
            return 0;
        }
    }
    std::fprintf(stderr, "Montaro: the editor window is not available in this build yet.\n");
    return 1;
}
