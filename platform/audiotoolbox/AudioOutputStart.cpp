// The started output's owner and the one-time hand-over from the worker to the first sound.
#include "platform/audiotoolbox/AudioOutputStart.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace platform {

StartedAudioOutput::~StartedAudioOutput() {
    Close();
}

StartedAudioOutput::StartedAudioOutput(StartedAudioOutput&& other) noexcept
    : device(std::exchange(other.device, nullptr))
    , context(std::exchange(other.context, nullptr))
    , failure(std::exchange(other.failure, Failure::None)) {}

StartedAudioOutput& StartedAudioOutput::operator=(StartedAudioOutput&& other) noexcept {
    if (this != &other) {
        Close();
        device = std::exchange(other.device, nullptr);
        context = std::exchange(other.context, nullptr);
        failure = std::exchange(other.failure, Failure::None);
    }
    return *this;
}

StartedAudioOutput StartedAudioOutput::OpenDefault() {
    StartedAudioOutput output;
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

void StartedAudioOutput::Close() noexcept {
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

namespace AudioOutputStart {

namespace {

struct Slot {
    std::mutex lock;
    std::condition_variable delivered;
    bool begun = false;
    std::optional<StartedAudioOutput> output;
};

Slot& TheSlot() {
    static Slot slot;
    return slot;
}

} // namespace

void Begin() {
    Slot& slot = TheSlot();
    std::lock_guard guard(slot.lock);
    slot.begun = true;
}

void Open() {
    StartedAudioOutput output = StartedAudioOutput::OpenDefault();
    Slot& slot = TheSlot();
    {
        std::lock_guard guard(slot.lock);
        slot.output = std::move(output);
    }
    slot.delivered.notify_all();
}

std::optional<StartedAudioOutput> Take() {
    Slot& slot = TheSlot();
    std::unique_lock guard(slot.lock);
    if (!slot.begun) {
        return std::nullopt;
    }
    slot.delivered.wait(guard, [&] { return slot.output.has_value(); });
    slot.begun = false;
    return std::exchange(slot.output, std::nullopt);
}

void Discard() {
    Take();
}

} // namespace AudioOutputStart

} // namespace platform
