// The audio session answers with the phone's status codes and reads the simulated hardware volume.
#include "platform/audiotoolbox/AudioSession.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace platform;

// Resets the shared simulation before and after each test, so an initialised session, a category
// or a volume set in one test never carries into the next.
class AudioSessionTest : public ::testing::Test {
protected:
    void SetUp() override { AudioSessionSimulation::Reset(); }
    void TearDown() override { AudioSessionSimulation::Reset(); }
};

// Sets the category from a local copy; size defaults to 4, the size of a UInt32, and a smaller
// size lets a case reach the size error.
OSStatus SetCategory(UInt32 category, UInt32 size = 4) {
    return AudioSessionSetProperty(kAudioSessionProperty_AudioCategory, size, &category);
}

// Reads any property into a four-byte float, with room as the buffer size offered; callers look
// only at the returned status and drop the value.
OSStatus GetFourBytes(AudioSessionPropertyID id, UInt32 room = 4) {
    float value = 0;
    return AudioSessionGetProperty(id, &room, &value);
}

// One call and the status it must return; initialise says whether the session is set up first, so
// a call can be checked both before and after.
struct StatusCase {
    const char* name;
    bool initialise;
    std::function<OSStatus()> call;
    OSStatus expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

// Mixes the resetting fixture with parameters, so each case starts from an uninitialised session.
class AudioSessionStatusTest : public AudioSessionTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(AudioSessionStatusTest, AnswersTheStatusOfThePhone) {
    // ASSERT ends the case if set-up fails, so a failed initialise is never reported as the call's
    // own status.
    if (GetParam().initialise) {
        ASSERT_EQ(AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr), kAudioSessionNoError);
    }
    EXPECT_EQ(GetParam().call(), GetParam().expected);
}

// The three calls made before initialising all answer not-initialised; once initialised, a second
// initialise, a short size, an unknown category or property, and a write to the read-only volume
// each get a status of their own.
INSTANTIATE_TEST_SUITE_P(
    Calls, AudioSessionStatusTest,
    ::testing::Values(
        StatusCase{"SetPropertyBeforeInitialising", false,
                   [] { return SetCategory(kAudioSessionCategory_MediaPlayback); },
                   kAudioSessionNotInitialized},
        StatusCase{"GetPropertyBeforeInitialising", false,
                   [] { return GetFourBytes(kAudioSessionProperty_CurrentHardwareOutputVolume); },
                   kAudioSessionNotInitialized},
        StatusCase{"SetActiveBeforeInitialising", false, [] { return AudioSessionSetActive(true); },
                   kAudioSessionNotInitialized},
        StatusCase{"InitialisingTwice", true,
                   [] { return AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr); },
                   kAudioSessionAlreadyInitialized},
        StatusCase{"MediaPlaybackCategory", true,
                   [] { return SetCategory(kAudioSessionCategory_MediaPlayback); }, kAudioSessionNoError},
        StatusCase{"CategoryOfTwoBytes", true,
                   [] { return SetCategory(kAudioSessionCategory_MediaPlayback, 2); },
                   kAudioSessionBadPropertySizeError},
        StatusCase{"UnknownCategory", true, [] { return SetCategory(FourCharCode("xyzw")); },
                   kAudioSessionIncompatibleCategory},
        StatusCase{"SettingTheReadOnlyVolume", true,
                   [] {
                       const float volume = 0.5f;
                       return AudioSessionSetProperty(kAudioSessionProperty_CurrentHardwareOutputVolume, 4,
                                                      &volume);
                   },
                   kAudioSessionUnsupportedPropertyError},
        StatusCase{"GettingAnUnknownProperty", true, [] { return GetFourBytes(FourCharCode("zzzz")); },
                   kAudioSessionUnsupportedPropertyError},
        StatusCase{"VolumeIntoTwoBytes", true,
                   [] { return GetFourBytes(kAudioSessionProperty_CurrentHardwareOutputVolume, 2); },
                   kAudioSessionBadPropertySizeError},
        StatusCase{"Activating", true, [] { return AudioSessionSetActive(true); }, kAudioSessionNoError},
        StatusCase{"DeactivatingWhileInactive", true, [] { return AudioSessionSetActive(false); },
                   kAudioSessionNoError}),
    testsupport::CaseName());

// Pins the status and property constants to exact 32-bit values, so any change in how they are
// built fails here.
TEST_F(AudioSessionTest, StatusCodesAreTheFourCharacterCodes) {
    EXPECT_EQ(kAudioSessionNotInitialized, 0x21696e69);
    EXPECT_EQ(kAudioSessionAlreadyInitialized, 0x696e6974);
    EXPECT_EQ(kAudioSessionProperty_AudioCategory, 0x61636174u);
    EXPECT_EQ(kAudioSessionCategory_MediaPlayback, 0x6d656469u);
    EXPECT_EQ(kAudioSessionProperty_CurrentHardwareOutputVolume, 0x63686f76u);
}

TEST_F(AudioSessionTest, VolumeReadsTheSimulatedHardware) {
    ASSERT_EQ(AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr), kAudioSessionNoError);
    // Starts from -7 with room for 8 bytes, so the test sees the call both write the value and
    // shrink size to the 4 bytes it filled.
    auto read = [] {
        float volume = -7;
        UInt32 size = 8;
        EXPECT_EQ(AudioSessionGetProperty(kAudioSessionProperty_CurrentHardwareOutputVolume, &size, &volume),
                  kAudioSessionNoError);
        EXPECT_EQ(size, 4u);
        return volume;
    };
    // An untouched simulation reports full volume, 1.0.
    EXPECT_EQ(read(), 1.0f);
    // Each value set is read back unchanged, -1 outside 0..1 included, so the session does not
    // clamp the volume.
    for (float volume : {0.0f, 0.25f, -1.0f}) {
        AudioSessionSimulation::SetHardwareOutputVolume(volume);
        EXPECT_EQ(read(), volume);
    }
    // NaN is checked with isnan because NaN never compares equal to itself.
    AudioSessionSimulation::SetHardwareOutputVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(read()));
}

TEST_F(AudioSessionTest, KeepsCategoryAndActivation) {
    ASSERT_EQ(AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr), kAudioSessionNoError);
    UInt32 category = 0;
    UInt32 size = 4;
    ASSERT_EQ(AudioSessionGetProperty(kAudioSessionProperty_AudioCategory, &size, &category),
              kAudioSessionNoError);
    // A fresh session's category is SoloAmbientSound until one is set.
    EXPECT_EQ(category, kAudioSessionCategory_SoloAmbientSound);

    ASSERT_EQ(SetCategory(kAudioSessionCategory_MediaPlayback), kAudioSessionNoError);
    ASSERT_EQ(AudioSessionGetProperty(kAudioSessionProperty_AudioCategory, &size, &category),
              kAudioSessionNoError);
    EXPECT_EQ(category, kAudioSessionCategory_MediaPlayback);

    // IsActive reads the simulation's flag; the statuses SetActive returns here are ignored, since
    // the status cases cover them.
    EXPECT_FALSE(AudioSessionSimulation::IsActive());
    AudioSessionSetActive(true);
    EXPECT_TRUE(AudioSessionSimulation::IsActive());
    AudioSessionSetActive(false);
    EXPECT_FALSE(AudioSessionSimulation::IsActive());
}

} // namespace
