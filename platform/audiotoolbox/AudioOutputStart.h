// The default OpenAL output device and a context on it, opened on a worker as the process starts, so that
// the first sound does not wait for OpenAL Soft to start. The first taker gets them; whoever takes
// nothing (a later sound, a test) opens its own.
#pragma once

#include <AL/alc.h>

#include <optional>

namespace platform {

// Owns a device and a context on it; closing makes no context current if this one is, destroys the
// context and closes the device. Move-only; the moved-from owner is empty.
class StartedAudioOutput {
public:
    enum class Failure { None, Device, Context };

    StartedAudioOutput() = default;
    ~StartedAudioOutput();
    StartedAudioOutput(const StartedAudioOutput&) = delete;
    StartedAudioOutput& operator=(const StartedAudioOutput&) = delete;
    StartedAudioOutput(StartedAudioOutput&& other) noexcept;
    StartedAudioOutput& operator=(StartedAudioOutput&& other) noexcept;

    // Opens the default device and creates a context on it (ALC_SYNC false). On failure the owner is
    // empty and Error() says which step failed.
    static StartedAudioOutput OpenDefault();

    Failure Error() const { return failure; }
    ALCdevice* Device() const { return device; }
    ALCcontext* Context() const { return context; }

private:
    void Close() noexcept;

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    Failure failure = Failure::None;
};

namespace AudioOutputStart {

// Before the worker runs (on the thread that will take): a start is on its way, so Take waits for it.
void Begin();
// On the worker: opens the output and hands it over.
void Open();
// Waits for a begun start and returns its output once; nullopt when none was begun or it was taken.
std::optional<StartedAudioOutput> Take();
// At exit: waits for a begun start and closes what nobody took.
void Discard();

} // namespace AudioOutputStart

} // namespace platform
