// Process entry: bundle, audio output, display, host, Main.
#include "platform/host/ProcessEntry.h"

#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioOutputStart.h"
#include "platform/foundation/NSBundle.h"
#include "platform/host/QuitSignals.h"
#include "platform/host/WindowedHost.h"
#include "platform/quartz/EglContext.h"
#include "platform/system/Errors.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

namespace platform::host {

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The slow starts of the dependencies, EGL's display first (the program's Main needs it soonest), then
// the sound output, on a worker while the main thread opens the window and loads the interface. The
// launch takes them where it needs them, waiting if they are not ready; on the way out the worker is
// joined and the output nobody took is closed.
class DependencyStart {
public:
    DependencyStart() {
        AudioOutputStart::Begin();
        worker = std::jthread([] {
            EglContext::PrepareDisplay();
            AudioOutputStart::Open();
        });
    }
    ~DependencyStart() {
        worker.join();
        AudioOutputStart::Discard();
    }
    DependencyStart(const DependencyStart&) = delete;
    DependencyStart& operator=(const DependencyStart&) = delete;

private:
    std::jthread worker;
};

} // namespace

int RunProgram(int argc, char** argv, const ProgramMain& main) {
    try {
        const std::filesystem::path bundle = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        std::filesystem::current_path(bundle);
        NSBundle::SetMainBundlePath(bundle.string());
        // Before the worker: the backend choice is made through the environment, which must not change
        // while another thread may read it.
        PrepareAudioOutput();
        const DependencyStart dependencies;

        std::string name = bundle.stem().string();
        // A video driver asked for by name is the user's choice of display, whatever the variables say.
        if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
            std::cerr << name
                      << ": no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                      << "run it on a desktop, or under xvfb-run" << std::endl;
            return 2;
        }
        const QuitSignals quitSignals;
        std::optional<WindowedHost> host;
        try {
            host.emplace(name);
        } catch (const DisplayUnavailableException& error) {
            std::cerr << name << ": " << error.Message() << "; run it on a desktop, or under xvfb-run"
                      << std::endl;
            return 2;
        }
        host->Install();
        main(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
        return 0;
    } catch (...) {
        std::cerr << "The program stopped with an error: " << DescribeCurrentException() << std::endl;
        return 1;
    }
}

} // namespace platform::host
