// The quit-signal note: a handler that does nothing but store to a lock-free atomic, the one kind of
// shared write a signal handler may make safely whichever thread the kernel delivers it to.
#include "platform/host/QuitSignals.h"

#include <atomic>

namespace platform::host {

namespace {

std::atomic<bool> received{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the quit note is written from a signal handler");

void Note(int) {
    received.store(true, std::memory_order_relaxed);
}

void Install(int signal, struct sigaction& previous, void (*handler)(int), int flags) {
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals() {
    received = false;
    // Restarted calls leave other threads' reads and waits undisturbed; the reset lets a second signal
    // end a process whose shut-down hangs.
    constexpr int QuitFlags = SA_RESTART | SA_RESETHAND;
    Install(SIGTERM, previousTerm, Note, QuitFlags);
    Install(SIGINT, previousInt, Note, QuitFlags);
    Install(SIGHUP, previousHup, Note, QuitFlags);
    Install(SIGPIPE, previousPipe, SIG_IGN, 0);
}

QuitSignals::~QuitSignals() {
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGHUP, &previousHup, nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
}

bool QuitSignals::Received() {
    return received.load(std::memory_order_relaxed);
}

} // namespace platform::host
