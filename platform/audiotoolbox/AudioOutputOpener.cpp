// The opener's slot and its workers. The slot is never destroyed, because a worker stuck inside OpenAL
// may still write it when the process ends; workers are detached for the same reason.
#include "platform/audiotoolbox/AudioOutputOpener.h"

#include "platform/audiotoolbox/AudioDeviceWork.h"

#include "platform/system/Console.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::AudioOutputOpener {

namespace {

struct Slot {
    std::mutex lock;
    std::condition_variable changed;
    bool inFlight = false;
    bool waitedOut = false;   // a taker gave up on the open in flight
    bool discard = false;     // the open in flight closes its output when it arrives
    bool discarding = false;  // the worker is closing what it opened, which was discarded
    std::string failure;      // why a real open failed, or its worker could not start; empty while none did
    bool saidLate = false;    // the console was told a sound waits for its output
    bool saidFailure = false; // the console was told the sound is silent
    std::optional<DefaultAudioOutput> output;
    std::function<DefaultAudioOutput()> open;
    std::chrono::milliseconds bound = OpenBound;
    bool exitWaits = false;   // the exit handler is registered
    bool onTheCaller = false; // tests only: takers open their own output, with no worker
    std::function<void(const DefaultAudioOutput&)> taken; // tests only: told of each output handed out
    bool workerStartFails = false; // tests only: starting a worker fails as at the thread limit
    // Tests only: run on the worker before it closes a discarded output.
    std::function<void()> closingDiscarded;
    int takerWaits = 0; // tests only: takers that waited for an open in flight
    // The sound waiting for the output that was late for it: its ticket (0 for none), how it is handed the
    // output and how work reaches its thread.
    std::uint64_t claim = 0;
    std::uint64_t lastTicket = 0;
    LateDelivery deliver;
    ToMainThread toMain;
};

// Why `opened` is no output to hand out; empty when it is one.
std::string FailureOf(const DefaultAudioOutput& opened) {
    if (opened.Error() != DefaultAudioOutput::Failure::None) {
        return opened.FailureText();
    }
    return opened.Device() == nullptr ? "the open gave no device" : std::string();
}

Slot& TheSlot() {
    static Slot& slot = *new Slot;
    return slot;
}

void DeliverOnMainThread();

// With the slot locked: how to reach the waiting sound's thread, when a hand-over to it is now due (the
// output arrived, or the open failed); empty otherwise. A hand-over that finds nothing to do does nothing,
// so one sent twice, or to a sound gone meanwhile, is harmless; one lost (the main thread's queue dropped
// at the end of an application) is made good by the next.
ToMainThread DeliveryDueLocked(Slot& slot) {
    if (slot.claim == 0 || (!slot.output && (slot.inFlight || slot.failure.empty()))) {
        return {};
    }
    return slot.toMain;
}

// Outside the lock: the hand-over goes to the sound's thread once no device job runs, since taking the
// output makes ALC calls there that such a job may hold up.
void Announce(const ToMainThread& toMain) {
    if (!toMain) {
        return;
    }
    try {
        AudioDeviceWork::WhenIdle([toMain] { toMain(DeliverOnMainThread); });
    } catch (...) {
        // No memory: the sound waits on, silent, until the next take.
    }
}

// On the waiting sound's thread: hands it the output, or tells it the open failed, once no device job
// runs; a job begun meanwhile sends the hand-over round again. A sound that went meanwhile leaves the
// output in the slot for the next taker.
void DeliverOnMainThread() {
    Slot& slot = TheSlot();
    const bool devicesBusy = AudioDeviceWork::Busy();
    std::unique_lock guard(slot.lock);
    if (slot.claim == 0) {
        return;
    }
    if (slot.output && devicesBusy) {
        const ToMainThread again = DeliveryDueLocked(slot);
        guard.unlock();
        Announce(again);
        return;
    }
    if (!slot.output && (slot.inFlight || slot.failure.empty())) {
        return;
    }
    const bool failed = !slot.output;
    const std::string failure = failed ? slot.failure : std::string();
    DefaultAudioOutput output = failed ? DefaultAudioOutput() : *std::exchange(slot.output, std::nullopt);
    const bool sayFailure = failed && !std::exchange(slot.saidFailure, true);
    const LateDelivery deliver = std::exchange(slot.deliver, {});
    slot.claim = 0;
    slot.toMain = {};
    guard.unlock();
    if (sayFailure) {
        Console::WriteLine("DefaultAudioOutput: the default OpenAL output cannot be opened (" + failure +
                           "); running without sound");
    }
    deliver(std::move(output));
}

// Runs on the worker. OpenAL Soft starts its backends on its first call, under a once-only lock that every
// later call waits on; opening (and closing) a loopback device makes that start happen here, apart from
// the real open, so that takers know when OpenAL can be called without waiting.
void OpenOnWorker(Slot& slot, const std::function<DefaultAudioOutput()>& open) {
    if (!DefaultAudioOutput::LibraryStarted()) {
        DefaultAudioOutput::OpenSilent();
    }
    DefaultAudioOutput opened = open ? open() : DefaultAudioOutput::OpenDevice();
    const std::string failure = FailureOf(opened);
    std::optional<DefaultAudioOutput> discarded;
    std::function<void()> closing;
    ToMainThread announce;
    {
        std::lock_guard guard(slot.lock);
        if (!failure.empty()) {
            slot.failure = failure;
        } else if (slot.discard) {
            discarded = std::move(opened);
        } else {
            slot.output = std::move(opened);
        }
        slot.discard = false;
        slot.inFlight = discarded.has_value();
        slot.discarding = discarded.has_value();
        closing = slot.closingDiscarded;
        announce = DeliveryDueLocked(slot);
    }
    slot.changed.notify_all();
    Announce(announce);
    if (discarded) {
        if (closing) {
            closing();
        }
        discarded.reset();
        {
            std::lock_guard guard(slot.lock);
            slot.inFlight = false;
            slot.discarding = false;
        }
        slot.changed.notify_all();
    }
}

// At a normal exit of a process that did not settle the opener itself: OpenAL Soft's library destructor,
// which runs after this, would tear the backend down under a worker still inside it. Waits at most the
// takers' bound, as SettleForExit does: a worker held up longer by a stuck server is not waited for.
void WaitForWorkerAtExit() {
    Slot& slot = TheSlot();
    std::unique_lock guard(slot.lock);
    slot.changed.wait_for(guard, slot.bound, [&] { return !slot.inFlight; });
}

// With the slot locked.
void BeginLocked(Slot& slot) {
    if (slot.inFlight || slot.output || !slot.failure.empty() || slot.onTheCaller) {
        return;
    }
    if (!slot.exitWaits) {
        slot.exitWaits = std::atexit(WaitForWorkerAtExit) == 0;
    }
    slot.inFlight = true;
    slot.waitedOut = false;
    // A Discard that came while an earlier worker closed its output was for that one.
    slot.discard = false;
    try {
        if (slot.workerStartFails) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        std::thread([&slot, open = slot.open] { OpenOnWorker(slot, open); }).detach();
    } catch (const std::system_error& error) {
        // As a device that would not open: silence from now on, said once when a sound asks.
        slot.inFlight = false;
        slot.failure = "its worker could not start: " + error.code().message();
    }
}

// With the slot locked, which this unlocks: a silent output, and the console told once. It is late (its
// taker may wait for the real one, AwaitLate) while an open is in flight or its output waits in the slot
// for the device jobs; else the sound is silent for good. A silent output with OpenAL objects is opened
// only when OpenAL Soft has started and no device job runs (`devicesBusy` false): an ALC call would wait
// on the locks such a job may hold.
DefaultAudioOutput HandOutSilent(Slot& slot, std::unique_lock<std::mutex>& guard, bool devicesBusy) {
    const bool stillOpening = slot.inFlight && !slot.discarding;
    const bool late = !slot.onTheCaller && (stillOpening || slot.output.has_value());
    const bool libraryStarted = DefaultAudioOutput::LibraryStarted();
    const bool say = !std::exchange(late ? slot.saidLate : slot.saidFailure, true);
    const std::string waited = std::to_string(slot.bound.count()) + " ms";
    const std::string why = stillOpening            ? "it was still opening after " + waited
                            : !slot.failure.empty() ? slot.failure
                            : devicesBusy ? "a sound device was still being closed or paused after " + waited
                                          : "no output arrived";
    guard.unlock();
    if (say) {
        Console::WriteLine(late ? "DefaultAudioOutput: the default OpenAL output is not open yet (" + why +
                                      "); the sound will start when its output is ready"
                                : "DefaultAudioOutput: the default OpenAL output cannot be opened (" + why +
                                      "); running without sound");
    }
    DefaultAudioOutput output =
        libraryStarted && !devicesBusy ? DefaultAudioOutput::OpenSilent() : DefaultAudioOutput::Unavailable();
    output.MarkLate(late);
    return output;
}

// With the slot locked, which this may unlock: the output in the slot or the one in flight, waited for, and
// the device jobs waited for, all within one bound. The taker makes the output's context current (an ALC
// call) after, so a device job still running then makes the sound silent, without OpenAL objects; an
// output that arrived meanwhile stays in the slot, for this taker once it waits for it (AwaitLate).
DefaultAudioOutput TakeFromTheWorker(Slot& slot, std::unique_lock<std::mutex>& guard) {
    BeginLocked(slot);
    // Real time, not the platform clock: this bounds how long a library call may hold the caller up, and a
    // test's manual clock does not move while it runs.
    const auto deadline = std::chrono::steady_clock::now() + slot.bound;
    if (slot.inFlight && !slot.waitedOut) {
        ++slot.takerWaits;
        if (!slot.changed.wait_until(guard, deadline, [&] { return slot.output || !slot.inFlight; })) {
            slot.waitedOut = true;
        }
    }
    guard.unlock();
    const bool devicesBusy = !AudioDeviceWork::WaitUntilIdleForTaker(deadline);
    guard.lock();
    if (slot.output && !devicesBusy) {
        return *std::exchange(slot.output, std::nullopt);
    }
    return HandOutSilent(slot, guard, devicesBusy);
}

// With the slot locked, which this unlocks while it opens: an output opened here and now, once the device
// jobs before it are done (tests: however long the machine takes, within a bound that only keeps a broken
// test from hanging).
DefaultAudioOutput TakeOnTheCaller(Slot& slot, std::unique_lock<std::mutex>& guard) {
    guard.unlock();
    const bool devicesBusy =
        !AudioDeviceWork::WaitUntilIdle(std::chrono::steady_clock::now() + std::chrono::minutes(1));
    guard.lock();
    if (slot.failure.empty() && !devicesBusy) {
        guard.unlock();
        DefaultAudioOutput opened = DefaultAudioOutput::OpenDevice();
        const std::string failure = FailureOf(opened);
        guard.lock();
        if (failure.empty()) {
            return opened;
        }
        slot.failure = failure;
    }
    return HandOutSilent(slot, guard, devicesBusy);
}

} // namespace

void Begin() {
    Slot& slot = TheSlot();
    std::lock_guard guard(slot.lock);
    BeginLocked(slot);
}

DefaultAudioOutput Take() {
    Slot& slot = TheSlot();
    std::unique_lock guard(slot.lock);
    if (!slot.onTheCaller) {
        return TakeFromTheWorker(slot, guard);
    }
    const auto taken = slot.taken;
    DefaultAudioOutput output = TakeOnTheCaller(slot, guard);
    if (guard.owns_lock()) {
        guard.unlock();
    }
    if (taken) {
        taken(output);
    }
    return output;
}

void Discard() {
    Slot& slot = TheSlot();
    std::optional<DefaultAudioOutput> untaken;
    {
        std::lock_guard guard(slot.lock);
        untaken = std::exchange(slot.output, std::nullopt);
        slot.discard = slot.inFlight;
        slot.claim = 0;
        slot.deliver = {};
        slot.toMain = {};
    }
    // `untaken` closes here, outside the lock.
}

std::uint64_t AwaitLate(LateDelivery deliver, ToMainThread toMain) {
    Slot& slot = TheSlot();
    ToMainThread announce;
    std::uint64_t ticket = 0;
    {
        std::lock_guard guard(slot.lock);
        ticket = ++slot.lastTicket;
        slot.claim = ticket;
        slot.deliver = std::move(deliver);
        slot.toMain = std::move(toMain);
        // Someone takes it after all.
        slot.discard = false;
        // The output may have arrived between the take and now.
        announce = DeliveryDueLocked(slot);
    }
    Announce(announce);
    return ticket;
}

void CancelLate(std::uint64_t ticket) {
    Slot& slot = TheSlot();
    LateDelivery dropped;
    {
        std::lock_guard guard(slot.lock);
        if (ticket == 0 || slot.claim != ticket) {
            return;
        }
        slot.claim = 0;
        dropped = std::exchange(slot.deliver, {});
        slot.toMain = {};
    }
    // `dropped` goes here, outside the lock.
}

bool InFlight() {
    Slot& slot = TheSlot();
    std::lock_guard guard(slot.lock);
    return slot.inFlight;
}

bool SettleForExit() {
    Slot& slot = TheSlot();
    std::unique_lock guard(slot.lock);
    if (slot.inFlight && slot.waitedOut) {
        return false;
    }
    return slot.changed.wait_for(guard, slot.bound, [&] { return !slot.inFlight; });
}

void UseForTests(std::function<DefaultAudioOutput()> open, std::chrono::milliseconds bound) {
    Slot& slot = TheSlot();
    std::optional<DefaultAudioOutput> untaken;
    std::lock_guard guard(slot.lock);
    untaken = std::exchange(slot.output, std::nullopt);
    slot.open = std::move(open);
    slot.bound = bound;
    slot.failure.clear();
    slot.saidLate = false;
    slot.saidFailure = false;
    slot.claim = 0;
    slot.deliver = {};
    slot.toMain = {};
    slot.discard = false;
    slot.waitedOut = false;
    slot.onTheCaller = false;
    slot.taken = {};
    slot.workerStartFails = false;
    slot.closingDiscarded = {};
    slot.takerWaits = 0;
}

void OpenOnTheCallerForTests(std::function<void(const DefaultAudioOutput&)> taken) {
    UseForTests({});
    Slot& slot = TheSlot();
    std::lock_guard guard(slot.lock);
    slot.onTheCaller = true;
    slot.taken = std::move(taken);
}

void FailWorkerStartsForTests() {
    Slot& slot = TheSlot();
    std::lock_guard guard(slot.lock);
    slot.workerStartFails = true;
}

void BeforeClosingDiscardedForTests(std::function<void()> hook) {
    Slot& slot = TheSlot();
    std::lock_guard guard(slot.lock);
    slot.closingDiscarded = std::move(hook);
}

bool WaitUntilSettled(std::chrono::milliseconds bound) {
    Slot& slot = TheSlot();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    {
        std::unique_lock guard(slot.lock);
        if (!slot.changed.wait_until(guard, deadline, [&] { return !slot.inFlight; })) {
            return false;
        }
    }
    // The device jobs the open may have posted (a device opened in the background is paused by them).
    return AudioDeviceWork::WaitUntilIdle(deadline);
}

int TakerWaitsForTests() {
    Slot& slot = TheSlot();
    std::lock_guard guard(slot.lock);
    return slot.takerWaits;
}

} // namespace platform::AudioOutputOpener
