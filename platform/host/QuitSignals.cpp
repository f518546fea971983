// The quit-signal note: a handler that does nothing but set a flag of the one type a signal handler may
// write safely.
#include "platform/host/QuitSignals.h"

namespace platform::host {

namespace {

volatile std::sig_atomic_t received = 0;

void Note(int) {
    received = 1;
}

void Install(int signal, struct sigaction& previous) {
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    // Restarted calls leave other threads' reads and waits undisturbed; the reset lets a second signal
    // end a process whose shut-down hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals() {
    received = 0;
    Install(SIGTERM, previousTerm);
    Install(SIGINT, previousInt);
}

QuitSignals::~QuitSignals() {
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
}

bool QuitSignals::Received() {
    return received != 0;
}

} // namespace platform::host
