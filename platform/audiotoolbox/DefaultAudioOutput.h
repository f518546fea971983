// The default OpenAL output device and a context on it, owned together; or, where no output device can be
// had, a silent output that takes sounds and plays nothing.
#pragma once

#include <AL/alc.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class NSTimer;

// How long a real output whose sound plays nothing goes on mixing before it stops (DefaultAudioOutput::
// SetSounding): far longer than a backend buffers ahead, so that what was mixed before the stop has
// played out, rather than held back for the next sound to start with; and long enough that a finger
// tapping on finds its output mixing, for the first sound after a pause waits for the resume (about
// 15 ms on PulseAudio).
constexpr double IdleMixingSeconds = 5.0;

// Owns a device and a context on it. Closing lets go of the context where it is current on this thread
// or for the process, and hands the device to the device worker (AudioDeviceWork), which closes it with
// its context: the closing thread never waits on the backend. Move-only; the moved-from owner is empty.
class DefaultAudioOutput {
public:
    enum class Failure { None, Device, Context };

    DefaultAudioOutput() = default;
    ~DefaultAudioOutput();
    DefaultAudioOutput(const DefaultAudioOutput&) = delete;
    DefaultAudioOutput& operator=(const DefaultAudioOutput&) = delete;
    DefaultAudioOutput(DefaultAudioOutput&& other) noexcept;
    DefaultAudioOutput& operator=(DefaultAudioOutput&& other) noexcept;

    // The process's output for one sound, through the platform's one opener (AudioOutputOpener): the
    // output the launch started when it is there, else a fresh one, waited for at most
    // AudioOutputOpener::OpenBound. When the default device is not open in that time, a silent output, said
    // once on the console, late (IsLate) while the open goes on. Error() is set only when not even the
    // silent output can be made.
    static DefaultAudioOutput Open();

    // The default device itself, opened on the calling thread for as long as it takes (ALC_SYNC false).
    // On failure the owner is empty and Error() says which step failed.
    static DefaultAudioOutput OpenDevice();

    // OpenAL Soft's loopback device, which needs no backend and is never rendered: its sources play,
    // stop and take their settings, and nothing is heard.
    static DefaultAudioOutput OpenSilent();

    // A silent output with neither device nor context, for when OpenAL Soft cannot be called yet (its own
    // start is held up by a backend): the sound keeps no OpenAL objects at all.
    static DefaultAudioOutput Unavailable();

    // Whether an open of either kind has returned in this process, on any thread: OpenAL Soft's own start
    // is over, and OpenAL can be called without waiting for a backend.
    static bool LibraryStarted();

    // Makes the context current on the calling thread only (ALC_EXT_thread_local_context), so that the AL
    // calls this thread makes in it take none of OpenAL Soft's locks that other threads' ALC calls hold.
    // Setting it is an ALC call that does take them: make it while no device job runs
    // (AudioDeviceWork::Busy). False without a context, or when OpenAL refuses.
    bool MakeCurrentOnThisThread() const;

    // Whether the sound on this output plays. A real device whose sound has played nothing for
    // IdleMixingSeconds stops mixing, so that the sound server can let its output sleep, and mixes again
    // as soon as the sound plays; the device worker pauses and resumes it, after any background pause,
    // and the caller goes on at once. The wait is a timer of the main run loop: call it on the main
    // thread. Nothing for a silent output.
    void SetSounding(bool sounding);

    Failure Error() const { return failure; }
    // For a person: the step that failed and OpenAL's error for it; empty when nothing failed.
    std::string FailureText() const;
    bool IsSilent() const { return silent; }
    // A silent output handed out while the real one is still opening: AudioOutputOpener::AwaitLate.
    bool IsLate() const { return late; }
    void MarkLate(bool value) { late = value; }
    ALCdevice* Device() const { return device; }
    ALCcontext* Context() const { return context; }

private:
    // With the device just opened, or not: a context on it with `attributes`, or the failed step noted
    // and nothing left open.
    void CreateContext(const ALCint* attributes);
    void Close() noexcept;
    // Drops the count to the idle pause, if one runs.
    void StopIdleCount() noexcept;

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    Failure failure = Failure::None;
    ALCenum alcError = ALC_NO_ERROR; // what OpenAL said of the failed step
    bool silent = false;
    bool late = false;
    // The device is in the list of real devices that CloseOpenAudioOutputs closes.
    bool listed = false;
    // Counts down to the idle pause while the sound plays nothing (spent once it has paused); null while
    // the sound plays.
    std::shared_ptr<NSTimer> idleTimer;
};

// How long CloseOpenAudioOutputs waits for a device still being set up.
constexpr std::chrono::milliseconds SetUpWaitAtEnd{1000};

// For a process that is about to end abruptly (for example inside Xlib's I/O error handler, just before
// _exit): closes every real output device the platform opened and that is still open, so that a recording
// backend finishes its file and a sound server sees the client go. The closes run on a worker of their
// own; the caller waits for it at most `setUpWait` and then goes on, so a device whose backend is stuck
// does not hold the end up. A device still being set up on a worker is not pulled from under its set-up:
// the closes wait for it (within the same time) and then close it too; one held up longer is left open.
// It waits on no lock or condition of the platform's. The outputs so closed are dead; their owners let go
// of them without touching OpenAL again. Call it from one thread, with no other thread closing outputs.
void CloseOpenAudioOutputs(std::chrono::milliseconds setUpWait = SetUpWaitAtEnd) noexcept;

// The application went to the background (true) or came back (false): every real output device the
// platform holds open stops mixing, and starts again (unless its sound is idle: SetSounding), as the
// phone's audio session does for an app that plays nothing in the background; a device opened meanwhile
// follows. A paused device keeps its sources'
// states and positions. OpenAL Soft's wave writer is left recording: it cannot resume well. The devices
// are paused and resumed by the device worker (AudioDeviceWork), in the order asked, ending in the state
// last asked for; the caller goes on at once.
void SetAudioOutputsPaused(bool paused) noexcept;
bool AudioOutputsPaused();

// Tests only: called by OpenDevice between opening the device and making its context (null for none).
void SetDeviceOpenedHookForTests(void (*hook)());

// Tests only: called by CloseOpenAudioOutputs when it starts waiting for a set-up (null for none).
void SetSetUpWaitHookForTests(void (*hook)());

// Tests only: called by OpenDevice on its thread once the device is whole and listed, before the set-up
// ends (null for none).
void SetDeviceListedHookForTests(void (*hook)());

// Tests only: called by CloseOpenAudioOutputs (on its worker) once it has closed the devices listed when it
// began, before it looks for set-ups (null for none).
void SetListedClosedHookForTests(void (*hook)());

// Real output devices the platform holds open, for tests.
std::size_t OpenAudioOutputDevices();

} // namespace platform
