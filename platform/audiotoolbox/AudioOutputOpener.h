// The platform's one opener of the default sound output. A real open runs on a worker, since OpenAL Soft
// may hold it for as long as a sound server keeps it waiting; the thread that wants an output waits for it
// at most a short bound and otherwise gets a silent output, so a stuck server never holds the interface
// up. One slot keeps what a worker opened until somebody takes it.
#pragma once

#include "platform/audiotoolbox/DefaultAudioOutput.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform::AudioOutputOpener {

// How long a taker waits for an open in flight: as long as a stuck sound server may hold the interface up.
// A healthy open of the null backend took 15 to 150 ms here under ASan on a busy machine (rarely more),
// and the launch's open begins well before the first sound asks for it.
constexpr std::chrono::milliseconds OpenBound{250};

// Begins a real open on a worker, unless one is in flight, an output waits in the slot, or an open has
// failed before (the machine has no output to give; the process stays silent from then on). A worker
// that cannot start (the thread limit) is such a failure, named in the console's line.
void Begin();

// What DefaultAudioOutput::Open hands out: the output in the slot, or the one in flight if it arrives
// within OpenBound, once the device jobs (AudioDeviceWork) running are done, within the same bound. An
// open or a device job that has already kept a taker waiting the whole bound is not waited for again.
// Otherwise a silent output (a loopback one, or one without OpenAL while OpenAL Soft's own start is still
// held up or a device job still runs), and the console says so once. While the open goes on, or its
// output waits for the device jobs, that silent output IsLate(): the taker can wait for the real one
// (AwaitLate), which stays in the slot until somebody takes it.
DefaultAudioOutput Take();

// How a late output is handed over: the output, or an empty one (no device) when the open failed, which
// the console has said. And how work reaches the waiting sound's thread (the main thread): it must run
// the work given later, on that thread, never at once inside the call.
using LateDelivery = std::function<void(DefaultAudioOutput)>;
using ToMainThread = std::function<void(std::function<void()>)>;

// For the taker of a late output, on its own thread: once the output is open and no device job runs (or
// the open has failed), `deliver` runs on that thread, through `toMain`, once. The context on the output
// was made on the opener's worker, so taking it makes no ALC call that waits. One sound waits at a time:
// a new wait replaces the last, whose `deliver` is never called. Returns the wait's ticket, for CancelLate.
std::uint64_t AwaitLate(LateDelivery deliver, ToMainThread toMain);

// The sound that waits goes (on its thread): its `deliver` is dropped and never runs; an output arriving
// later stays in the slot for the next taker, or closes (on the device worker) when the run discards it.
// A ticket not waiting any more does nothing.
void CancelLate(std::uint64_t ticket);

// Closes the output waiting in the slot, and makes the open in flight close its output when it arrives:
// for the end of the run, which takes nothing more (a sound's wait for it ends too). Never waits.
void Discard();

// A worker is opening an output (or closing a discarded one). OpenAL Soft must not be torn down under
// it, so a process that ends while this holds ends without its static destructors (RunProgram); any
// other process waits for the worker when it exits.
bool InFlight();

// For the end of a run: waits at most the takers' bound (OpenBound, real time) for an open in flight that
// no taker has given up on yet, one that a quick quit overtook; returns whether none is in flight.
bool SettleForExit();

// Tests only: the open the worker runs instead of DefaultAudioOutput::OpenDevice (empty for that one),
// the bound takers (and the end of a run) wait, and a fresh start: the slot emptied, no failure remembered,
// nothing said yet, the worker back (after OpenOnTheCallerForTests). Call it with no open in flight.
void UseForTests(std::function<DefaultAudioOutput()> open, std::chrono::milliseconds bound = OpenBound);

// Tests only, for tests of what sounds do rather than of the wait: a fresh start, after which every Take
// opens the default device itself, on the calling thread, and Begin starts no worker, so that no machine
// is slow enough to make a sound silent. A failed open gives a silent output, said once, as ever. `taken`
// (may be empty) is told of every output Take hands out, on the taker's thread. Until the next
// UseForTests. Call it with no open in flight.
void OpenOnTheCallerForTests(std::function<void(const DefaultAudioOutput&)> taken);

// Tests only, until the next UseForTests: starting a worker fails as it does at the system's thread limit.
void FailWorkerStartsForTests();

// Tests only, until the next UseForTests: runs on the worker just before it closes an output that was
// discarded while it opened.
void BeforeClosingDiscardedForTests(std::function<void()> hook);

// Tests only: waits at most `bound` (real time) until no open is in flight and the device jobs it posted
// have run; returns whether they have.
bool WaitUntilSettled(std::chrono::milliseconds bound);

// Tests only: how many takers have waited for an open in flight since the last UseForTests.
int TakerWaitsForTests();

} // namespace platform::AudioOutputOpener
