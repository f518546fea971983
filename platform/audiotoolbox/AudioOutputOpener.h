// The platform's one opener of the default sound output. A real open runs on a worker, since OpenAL Soft
// may hold it for as long as a sound server keeps it waiting; the thread that wants an output waits for it
// at most a short bound and otherwise gets a silent output, so a stuck server never holds the interface
// up. One slot keeps what a worker opened until somebody takes it.
#pragma once

#include "platform/audiotoolbox/DefaultAudioOutput.h"

#include <chrono>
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
// open or a device job that has already kept a taker waiting the whole bound is not waited for again; an
// output that arrives late is kept for the next taker. Otherwise a silent output (a loopback one, or one
// without OpenAL while OpenAL Soft's own start is still held up or a device job still runs), and the
// console says so once.
DefaultAudioOutput Take();

// Closes the output waiting in the slot, and makes the open in flight close its output when it arrives:
// for the end of the run, which takes nothing more. Never waits.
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
