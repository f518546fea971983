// Checks that an output takes sounds as a real one does: a looping source with a buffer plays, takes its
// pitch and gain, and stops. On a silent output nothing of it is heard. And the wait for an open held up
// that the tests not about the wait's length inject; a device's mixing clock, to tell whether it plays.
#pragma once

#include "platform/audiotoolbox/DefaultAudioOutput.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace testsupport {

// For AudioOutputOpener::UseForTests where an open is held up for good (a sound server that never
// answers) and the test is about what follows, not about how long the toy waits: the wait is over soon.
constexpr std::chrono::milliseconds ShortOpenBound{20};

inline void ExpectSourcesPlayIn(const platform::DefaultAudioOutput& output) {
    ASSERT_NE(output.Context(), nullptr);
    ASSERT_TRUE(alcMakeContextCurrent(output.Context()));
    ALuint source = 0;
    ALuint buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    const std::vector<short> samples(441, 1000);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(short)), 44100);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcef(source, AL_PITCH, 1.5f);
    alSourcef(source, AL_GAIN, 0.5f);
    alSourcePlay(source);
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    ALfloat pitch = 0;
    ALfloat gain = 0;
    alGetSourcef(source, AL_PITCH, &pitch);
    alGetSourcef(source, AL_GAIN, &gain);
    EXPECT_EQ(pitch, 1.5f);
    EXPECT_EQ(gain, 0.5f);
    alSourceStop(source);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alcMakeContextCurrent(nullptr);
}

// How far the device has mixed, in nanoseconds (-1 where OpenAL Soft cannot say).
inline ALCint64SOFT DeviceClock(ALCdevice* device) {
    static const auto get =
        reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(nullptr, "alcGetInteger64vSOFT"));
    ALCint64SOFT value = -1;
    if (get != nullptr) {
        get(device, ALC_DEVICE_CLOCK_SOFT, 1, &value);
    }
    return value;
}

// Whether the device's clock passes `past` within a bound far above any machine's time.
inline bool ClockPasses(ALCdevice* device, ALCint64SOFT past) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (DeviceClock(device) <= past) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testsupport
