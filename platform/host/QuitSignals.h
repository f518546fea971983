// SIGTERM and SIGINT as requests to quit: the windowed program ends its run for them as it does when its
// window is closed, so the running scene exits and everything the run opened is released. The handler only
// notes the signal; the windowed host's loop, which never waits long, looks at the note every pass.
#pragma once

#include <csignal>

namespace platform::host {

class QuitSignals {
public:
    // Installs the handler for both signals, each for one delivery: a second signal of the same kind,
    // while the first is being acted on, ends the process as it would have without the handler. A signal
    // that the process inherited as ignored stays ignored.
    QuitSignals();
    // Puts back the actions found at construction.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether one of the two signals arrived since the last installation.
    static bool Received();

private:
    struct sigaction previousTerm {};
    struct sigaction previousInt {};
};

} // namespace platform::host
