// The default output's owner: opening, and closing in the order OpenAL needs.
#include "platform/audiotoolbox/DefaultAudioOutput.h"

#include <utility>

namespace platform {

DefaultAudioOutput::~DefaultAudioOutput() {
    Close();
}

DefaultAudioOutput::DefaultAudioOutput(DefaultAudioOutput&& other) noexcept
    : device(std::exchange(other.device, nullptr))
    , context(std::exchange(other.context, nullptr))
    , failure(std::exchange(other.failure, Failure::None)) {}

DefaultAudioOutput& DefaultAudioOutput::operator=(DefaultAudioOutput&& other) noexcept {
    if (this != &other) {
        Close();
        device = std::exchange(other.device, nullptr);
        context = std::exchange(other.context, nullptr);
        failure = std::exchange(other.failure, Failure::None);
    }
    return *this;
}

DefaultAudioOutput DefaultAudioOutput::Open() {
    DefaultAudioOutput output;
    output.device = alcOpenDevice(nullptr);
    if (output.device == nullptr) {
        output.failure = Failure::Device;
        return output;
    }
    const ALCint attributes[] = {ALC_SYNC, ALC_FALSE, 0};
    output.context = alcCreateContext(output.device, attributes);
    if (output.context == nullptr) {
        output.Close();
        output.failure = Failure::Context;
    }
    return output;
}

void DefaultAudioOutput::Close() noexcept {
    if (context != nullptr) {
        if (alcGetCurrentContext() == context) {
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(std::exchange(context, nullptr));
    }
    if (device != nullptr) {
        alcCloseDevice(std::exchange(device, nullptr));
    }
}

} // namespace platform
