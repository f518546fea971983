// The default OpenAL output device and a context on it, owned together.
#pragma once

#include <AL/alc.h>

namespace platform {

// Owns a device and a context on it; closing makes no context current if this one is, destroys the
// context and closes the device. Move-only; the moved-from owner is empty.
class DefaultAudioOutput {
public:
    enum class Failure { None, Device, Context };

    DefaultAudioOutput() = default;
    ~DefaultAudioOutput();
    DefaultAudioOutput(const DefaultAudioOutput&) = delete;
    DefaultAudioOutput& operator=(const DefaultAudioOutput&) = delete;
    DefaultAudioOutput(DefaultAudioOutput&& other) noexcept;
    DefaultAudioOutput& operator=(DefaultAudioOutput&& other) noexcept;

    // Opens the default device and creates a context on it (ALC_SYNC false). On failure the owner is
    // empty and Error() says which step failed.
    static DefaultAudioOutput Open();

    Failure Error() const { return failure; }
    ALCdevice* Device() const { return device; }
    ALCcontext* Context() const { return context; }

private:
    void Close() noexcept;

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    Failure failure = Failure::None;
};

} // namespace platform
