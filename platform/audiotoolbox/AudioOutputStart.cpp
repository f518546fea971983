// The started output's slot: filled by the worker, emptied once by the first taker or by the end of the
// start.
#include "platform/audiotoolbox/AudioOutputStart.h"

#include "platform/system/Errors.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace platform {

namespace {

struct Slot {
    std::mutex lock;
    std::condition_variable delivered;
    bool alive = false;   // a start exists
    bool pending = false; // its output is neither delivered nor taken
    std::optional<DefaultAudioOutput> output;
};

Slot& TheSlot() {
    static Slot slot;
    return slot;
}

} // namespace

AudioOutputStart::AudioOutputStart() {
    Slot& slot = TheSlot();
    {
        std::lock_guard guard(slot.lock);
        if (slot.alive) {
            throw InvalidOperationException("AudioOutputStart: the sound output is already being started");
        }
        slot.alive = true;
        slot.pending = true;
    }
    try {
        worker = std::jthread([&slot] {
            DefaultAudioOutput opened = DefaultAudioOutput::Open();
            {
                std::lock_guard guard(slot.lock);
                slot.output = std::move(opened);
            }
            slot.delivered.notify_all();
        });
    } catch (...) {
        // No worker: nobody may wait for an output that will never come.
        std::lock_guard guard(slot.lock);
        slot.alive = false;
        slot.pending = false;
        throw;
    }
}

AudioOutputStart::~AudioOutputStart() {
    worker.join();
    Slot& slot = TheSlot();
    std::optional<DefaultAudioOutput> untaken;
    {
        std::lock_guard guard(slot.lock);
        untaken = std::exchange(slot.output, std::nullopt);
        slot.pending = false;
        slot.alive = false;
    }
    // `untaken` closes here, outside the lock.
}

std::optional<DefaultAudioOutput> AudioOutputStart::Take() {
    Slot& slot = TheSlot();
    std::unique_lock guard(slot.lock);
    if (!slot.pending) {
        return std::nullopt;
    }
    slot.delivered.wait(guard, [&] { return slot.output.has_value(); });
    slot.pending = false;
    return std::exchange(slot.output, std::nullopt);
}

} // namespace platform
