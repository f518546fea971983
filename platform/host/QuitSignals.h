// SIGTERM, SIGINT and SIGHUP as requests to quit: the windowed program ends its run for them as it does
// when its window is closed, so the running scene exits and everything the run opened is released. The
// handler only notes the signal; the windowed host's loop, which never waits long, looks at the note every
// pass. SIGPIPE is ignored meanwhile: a write to a standard stream whose reader went away fails, and the
// writer drops it, instead of ending the program.
#pragma once

#include <csignal>

namespace platform::host {

class QuitSignals {
public:
    // Installs the handler for the three quit signals, each for one delivery: a second signal of the same
    // kind, while the first is being acted on, ends the process as it would have without the handler. A
    // signal that the process inherited as ignored stays ignored.
    QuitSignals();
    // Puts back the actions found at construction.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether one of the quit signals arrived since the last installation. Any thread may have taken the
    // signal; the note is a lock-free atomic, so every thread sees it.
    static bool Received();

private:
    struct sigaction previousTerm {};
    struct sigaction previousInt {};
    struct sigaction previousHup {};
    struct sigaction previousPipe {};
};

} // namespace platform::host
