// Process entry: bundle, audio output, display, host, Main.
#include "platform/host/ProcessEntry.h"

#include "platform/audiotoolbox/AudioDeviceWork.h"
#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/audiotoolbox/AudioOutputStart.h"
#include "platform/audiotoolbox/DefaultAudioOutput.h"
#include "platform/foundation/NSBundle.h"
#include "platform/host/DisplayLoss.h"
#include "platform/host/QuitSignals.h"
#include "platform/host/WindowedHost.h"
#include "platform/quartz/EglContext.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

namespace platform::host {

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Puts /dev/null on each standard descriptor that is closed (some launchers start programs so), before
// anything opens a file: the next file opened, the X connection say, would take the number, and what the
// program writes to standard output would go into it.
void OpenClosedStandardStreams() {
    for (int number = STDIN_FILENO; number <= STDERR_FILENO; ++number) {
        if (fcntl(number, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number, which is this one while the lower ones are open.
        const int opened = open("/dev/null", number == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != number) {
            dup2(opened, number);
            close(opened);
        }
    }
}

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw Exception("cannot find the program's folder: /proc/self/exe: " + error.message());
    }
    return program.parent_path();
}

int Run(int argc, char** argv, const ProgramMain& main, const ProgramIdentity& identity) {
    try {
        const std::filesystem::path bundle = ProgramFolder();
        std::filesystem::current_path(bundle);
        NSBundle::SetMainBundlePath(bundle.string());
        PrepareAudioOutput();
        if (!identity.windowClass.empty()) {
            WindowedHost::ChooseWindowClass(identity.windowClass);
        }

        std::string name = bundle.stem().string();
        // A video driver asked for by name is the user's choice of display, whatever the variables say.
        if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
            Console::WriteLine(name +
                               ": no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY " +
                               "is set); " + DisplayUnavailableException::NoDisplayAdvice);
            return 2;
        }
        HandleDisplayLoss(name, [] { CloseOpenAudioOutputs(); });

        // The start-up overlaps its waits, in this order. SDL's events start first: they load D-Bus and
        // look up its functions, SDL's last use of the dynamic loader. Then the GL display opens on a
        // worker: that is mostly the driver's library load, which holds the loader's lock, so begun
        // earlier it would hold SDL up, and begun here it overlaps the display's and the window's opening.
        // Main's first context waits for it. (A warm-up draw in a context of the worker's own was tried
        // too: it held Main's context up longer than it spared the first frame.) Once the window is open,
        // so that a refused display starts nothing, the sound output opens on another worker while Main
        // makes its context and loads the interface; the first sound takes it. The display worker is
        // joined on every way out; the sound's end does not wait for an open in flight.
        WindowedHost::Subsystems events = WindowedHost::StartEvents();
        std::jthread displayStart;
        try {
            displayStart = std::jthread([] { EglContext::PrepareDisplay(); });
        } catch (const std::system_error& error) {
            throw Exception("cannot start the GL display's worker: " + error.code().message());
        }
        std::optional<WindowedHost> host;
        try {
            const std::string icon = identity.iconFile.empty() ? "" : (bundle / identity.iconFile).string();
            host.emplace(name, std::move(events), icon);
        } catch (const DisplayUnavailableException& error) {
            Console::WriteLine(name + ": " + error.Message() + "; " + error.Advice());
            return 2;
        }
        host->Install();
        const AudioOutputStart soundOutput;
        main(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
        return 0;
    } catch (...) {
        Console::WriteLine("The program stopped with an error: " + DescribeCurrentException());
        return 1;
    }
}

} // namespace

int RunProgram(int argc, char** argv, const ProgramMain& main, const ProgramIdentity& identity) {
    OpenClosedStandardStreams();
    // First, so that a quit at any moment of the start-up ends the run as one after it does.
    const QuitSignals quitSignals;
    const int status = Run(argc, argv, main, identity);
    // The sound's devices were handed to the device worker to close (and to pause and resume): they are
    // waited for, with a healthy open that a quick quit overtook, within one bound. A worker still inside
    // OpenAL after that (a sound server that never answers), or an open a sound already waited out, would
    // have the library's own destructor tear its backend down under it: the process ends here, without
    // static destructors. Waiting for that open too would take a stuck server's quit past its second.
    const auto deadline = std::chrono::steady_clock::now() + AudioDeviceWork::ExitBound;
    const bool opened = AudioOutputOpener::SettleForExit();
    const bool closed = AudioDeviceWork::WaitUntilIdle(deadline);
    if (!closed) {
        Console::WriteLine(
            std::string(program_invocation_short_name) + ": a sound device was still closing after " +
            std::to_string(AudioDeviceWork::ExitBound.count()) + " ms; ending without waiting for it");
    }
    if (!opened || !closed) {
        // The standard C++ streams write through C's, which this flushes.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace platform::host
