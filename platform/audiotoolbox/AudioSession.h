// The phone's audio session service: initialise, set the category, activate and deactivate, and read the
// hardware output volume, each answering with the phone's status codes. The hardware volume is the
// desktop's, the sound server's default sink, where one answers, and else simulated (HardwareVolume.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

using OSStatus = std::int32_t;
using UInt32 = std::uint32_t;
using AudioSessionPropertyID = UInt32;
using AudioSessionInterruptionListener = void (*)(void* inClientData, UInt32 inInterruptionState);

// A four-character code as the phone packs it: the first character in the highest byte.
constexpr UInt32 FourCharCode(std::string_view code) {
    UInt32 value = 0;
    for (char c : code) {
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

constexpr OSStatus kAudioSessionNoError = 0;
constexpr OSStatus kAudioSessionNotInitialized = static_cast<OSStatus>(FourCharCode("!ini"));
constexpr OSStatus kAudioSessionAlreadyInitialized = static_cast<OSStatus>(FourCharCode("init"));
constexpr OSStatus kAudioSessionUnsupportedPropertyError = static_cast<OSStatus>(FourCharCode("pty?"));
constexpr OSStatus kAudioSessionBadPropertySizeError = static_cast<OSStatus>(FourCharCode("!siz"));
constexpr OSStatus kAudioSessionIncompatibleCategory = static_cast<OSStatus>(FourCharCode("!cat"));

constexpr AudioSessionPropertyID kAudioSessionProperty_AudioCategory = FourCharCode("acat");
constexpr AudioSessionPropertyID kAudioSessionProperty_CurrentHardwareOutputVolume = FourCharCode("chov");

constexpr UInt32 kAudioSessionCategory_AmbientSound = FourCharCode("ambi");
constexpr UInt32 kAudioSessionCategory_SoloAmbientSound = FourCharCode("solo");
constexpr UInt32 kAudioSessionCategory_MediaPlayback = FourCharCode("medi");
constexpr UInt32 kAudioSessionCategory_RecordAudio = FourCharCode("reca");
constexpr UInt32 kAudioSessionCategory_PlayAndRecord = FourCharCode("plar");
constexpr UInt32 kAudioSessionCategory_AudioProcessing = FourCharCode("proc");

// Once per process; a second call answers kAudioSessionAlreadyInitialized. The run loop, its mode, the
// listener and its data are kept for interruptions, which the stand-in never raises. Whether the volume is
// asked of a sound server is settled here, from the sound output's backends.
OSStatus AudioSessionInitialize(void* inRunLoop, const char* inRunLoopMode,
                                AudioSessionInterruptionListener inInterruptionListener, void* inClientData);

// kAudioSessionProperty_AudioCategory: a 4-byte category. Read-only and unknown properties answer
// kAudioSessionUnsupportedPropertyError.
OSStatus AudioSessionSetProperty(AudioSessionPropertyID inID, UInt32 inDataSize, const void* inData);

// kAudioSessionProperty_CurrentHardwareOutputVolume (a 32-bit float) or kAudioSessionProperty_AudioCategory.
// *ioDataSize is the room in outData on entry and the size written on return. The volume may wait for
// the sound server up to HardwareVolume::ServerBound: the volume watcher's thread reads it, never the
// main thread.
OSStatus AudioSessionGetProperty(AudioSessionPropertyID inID, UInt32* ioDataSize, void* outData);

OSStatus AudioSessionSetActive(bool active);

// The simulated hardware volume (what the volume reads where no sound server answers) and what the
// session holds, for the host and the tests.
namespace AudioSessionSimulation {

// Any value is taken as it stands (0 is muted; tests also use negative values and NaN). Default 1.0.
void SetHardwareOutputVolume(float volume);
float HardwareOutputVolume();

bool IsInitialized();
bool IsActive();

// Back to the state at process start: not initialised, inactive, volume 1.0, no sound server answered
// yet. For tests only.
void Reset();

} // namespace AudioSessionSimulation

} // namespace platform
