// The audio session: one process-wide state behind a lock, because the volume watcher reads the volume on
// its own thread while the main thread activates and deactivates the session. The volume is read outside
// the lock: it may wait for the sound server.
#include "platform/audiotoolbox/AudioSession.h"

#include "platform/audiotoolbox/HardwareVolume.h"

#include <cstring>
#include <mutex>

namespace platform {

namespace {

struct SessionState {
    bool initialized = false;
    bool active = false;
    UInt32 category = kAudioSessionCategory_SoloAmbientSound;
    AudioSessionInterruptionListener listener = nullptr;
    void* clientData = nullptr;
    // The sound output can reach a sound server, whose default sink's volume is then asked for.
    bool volumeFromServer = false;
};

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

SessionState& State() {
    static SessionState state;
    return state;
}

bool IsKnownCategory(UInt32 category) {
    switch (category) {
    case kAudioSessionCategory_AmbientSound:
    case kAudioSessionCategory_SoloAmbientSound:
    case kAudioSessionCategory_MediaPlayback:
    case kAudioSessionCategory_RecordAudio:
    case kAudioSessionCategory_PlayAndRecord:
    case kAudioSessionCategory_AudioProcessing:
        return true;
    default:
        return false;
    }
}

} // namespace

OSStatus AudioSessionInitialize(void*, const char*, AudioSessionInterruptionListener inInterruptionListener,
                                void* inClientData) {
    std::lock_guard guard(Lock());
    SessionState& state = State();
    if (state.initialized) {
        return kAudioSessionAlreadyInitialized;
    }
    state.initialized = true;
    state.listener = inInterruptionListener;
    state.clientData = inClientData;
    // Before any thread reads it: it reads the environment.
    state.volumeFromServer = HardwareVolume::SoundCanReachAServer();
    return kAudioSessionNoError;
}

OSStatus AudioSessionSetProperty(AudioSessionPropertyID inID, UInt32 inDataSize, const void* inData) {
    std::lock_guard guard(Lock());
    SessionState& state = State();
    if (!state.initialized) {
        return kAudioSessionNotInitialized;
    }
    if (inID != kAudioSessionProperty_AudioCategory) {
        return kAudioSessionUnsupportedPropertyError;
    }
    if (inData == nullptr || inDataSize != sizeof(UInt32)) {
        return kAudioSessionBadPropertySizeError;
    }
    UInt32 category = 0;
    std::memcpy(&category, inData, sizeof category);
    if (!IsKnownCategory(category)) {
        return kAudioSessionIncompatibleCategory;
    }
    state.category = category;
    return kAudioSessionNoError;
}

OSStatus AudioSessionGetProperty(AudioSessionPropertyID inID, UInt32* ioDataSize, void* outData) {
    SessionState state;
    {
        std::lock_guard guard(Lock());
        state = State();
    }
    if (!state.initialized) {
        return kAudioSessionNotInitialized;
    }
    if (inID != kAudioSessionProperty_CurrentHardwareOutputVolume &&
        inID != kAudioSessionProperty_AudioCategory) {
        return kAudioSessionUnsupportedPropertyError;
    }
    // Both properties are four bytes wide.
    if (ioDataSize == nullptr || outData == nullptr || *ioDataSize < 4) {
        return kAudioSessionBadPropertySizeError;
    }
    if (inID == kAudioSessionProperty_CurrentHardwareOutputVolume) {
        const float volume = HardwareVolume::Read(state.volumeFromServer);
        std::memcpy(outData, &volume, sizeof volume);
    } else {
        std::memcpy(outData, &state.category, sizeof state.category);
    }
    *ioDataSize = 4;
    return kAudioSessionNoError;
}

OSStatus AudioSessionSetActive(bool active) {
    std::lock_guard guard(Lock());
    SessionState& state = State();
    if (!state.initialized) {
        return kAudioSessionNotInitialized;
    }
    state.active = active;
    return kAudioSessionNoError;
}

namespace AudioSessionSimulation {

void SetHardwareOutputVolume(float volume) {
    HardwareVolume::Simulation::Set(volume);
}

float HardwareOutputVolume() {
    return HardwareVolume::Simulation::Get();
}

bool IsInitialized() {
    std::lock_guard guard(Lock());
    return State().initialized;
}

bool IsActive() {
    std::lock_guard guard(Lock());
    return State().active;
}

void Reset() {
    {
        std::lock_guard guard(Lock());
        State() = SessionState{};
    }
    // Outside the lock: it waits for a volume key's worker still at the sound server.
    HardwareVolume::Reset();
}

} // namespace AudioSessionSimulation

} // namespace platform
