// The start of the launch's sound output: one at a time, begun and discarded through the opener.
#include "platform/audiotoolbox/AudioOutputStart.h"

#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/system/Errors.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> alive{false};

} // namespace

AudioOutputStart::AudioOutputStart() {
    if (alive.exchange(true)) {
        throw InvalidOperationException("AudioOutputStart: the sound output is already being started");
    }
    try {
        AudioOutputOpener::Begin();
    } catch (...) {
        alive = false;
        throw;
    }
}

AudioOutputStart::~AudioOutputStart() {
    AudioOutputOpener::Discard();
    alive = false;
}

} // namespace platform
