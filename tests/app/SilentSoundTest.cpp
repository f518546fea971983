// Sounds where no output device can be had, each machine in a child process of its own (OpenAL Soft reads
// its configuration once): they load, play, loop, stop, take their pitch and go as on a real output, with
// nothing heard; the console says once that the toy runs without sound, and a bad file is still its error.
#include "app/OpenALSound.h"

#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "tests/app/SoundOutputWatch.h"
#include "tests/support/CafBuilder.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildTest.h"
#include "tests/support/OpenerSettles.h"
#include "tests/support/SilentOutputChecks.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using kelvane::OpenALSound;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::CafBuilder;

struct SilentMachine {
    const char* name;
    bool serverStalls; // OpenAL Soft's own start is held up: the sounds keep no OpenAL objects
};

void PrintTo(const SilentMachine& c, std::ostream* os) {
    *os << c.name;
}

class SilentSoundTest : public ::testing::TestWithParam<SilentMachine> {};

TEST_P(SilentSoundTest, SoundsWorkWithNothingHeardAndTheConsoleSaysSoOnce) {
    const testsupport::TempFolder folder;
    const std::string server = (folder.Path() / "server").string();
    testsupport::EnvironmentChanges changes{
        {"ALSOFT_CONF", std::nullopt},
        {"ALSOFT_LOGLEVEL", std::nullopt},
        {"ALSOFT_DRIVERS", GetParam().serverStalls ? "pulse" : "nosuchdriver"},
        {"PULSE_SERVER", "unix:" + server},
        {"GADGET_SERVER_STALLS", GetParam().serverStalls ? "1" : "0"},
        {"GADGET_SOUND_FOLDER", folder.Path().string()}};
    // Made here, since a child whose server stalls ends without its destructors.
    CafBuilder()
        .Desc(44100, 1, 16)
        .Data(CafBuilder::Sine16(441, 44100, 100))
        .WriteTo(folder.File("tone.caf"));
    std::optional<testsupport::SilentServer> listening;
    if (GetParam().serverStalls) {
        listening.emplace(server);
    }
    const auto child = testsupport::RunChildTest("SilentSoundChild.Plays", changes);
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_TRUE(child.Done()) << child.output;
}

INSTANTIATE_TEST_SUITE_P(Machines, SilentSoundTest,
                         ::testing::Values(SilentMachine{"UnknownDriver", false},
                                           SilentMachine{"SilentSoundServer", true}),
                         testsupport::CaseName());

ALint SourceInt(const OpenALSound& sound, ALenum parameter) {
    ALint value = -1;
    alGetSourcei(sound.Source(), parameter, &value);
    return value;
}

TEST(SilentSoundChild, Plays) {
    ONLY_IN_A_CHILD_PROCESS();
    const bool stalls = testsupport::ChildSetting("GADGET_SERVER_STALLS") == "1";
    apptest::ExpectSilentSound();
    // The opener's worker, as in the toy, with a short wait: a sound server that never answers holds a
    // sound up no longer than that.
    platform::AudioOutputOpener::UseForTests({}, testsupport::ShortOpenBound);
    platform::PrepareAudioOutput();
    std::vector<std::string> console;
    const platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    const std::filesystem::path folder = testsupport::ChildSetting("GADGET_SOUND_FOLDER");
    const std::string path = (folder / "tone.caf").string();

    if (!stalls) {
        // However slow the machine: the failure is known before the first sound asks.
        platform::AudioOutputOpener::Begin();
        ASSERT_OPENER_SETTLES("the open of the broken output");
    }
    for (int round = 0; round < 2; ++round) {
        OpenALSound sound(path);
        EXPECT_TRUE(platform::AudioSessionSimulation::IsActive());
        EXPECT_EQ(sound.Description().sampleRate, 44100.0);
        sound.SetLooping(true);
        sound.Play();
        alSourcef(sound.Source(), AL_PITCH, 1.5f);
        if (stalls) {
            EXPECT_EQ(sound.Source(), 0u);
        } else {
            EXPECT_EQ(SourceInt(sound, AL_SOURCE_STATE), AL_PLAYING);
            EXPECT_EQ(SourceInt(sound, AL_LOOPING), AL_TRUE);
            ALfloat pitch = 0;
            alGetSourcef(sound.Source(), AL_PITCH, &pitch);
            EXPECT_EQ(pitch, 1.5f);
            sound.Stop();
            EXPECT_EQ(SourceInt(sound, AL_SOURCE_STATE), AL_STOPPED);
            EXPECT_EQ(alGetError(), AL_NO_ERROR);
        }
        sound.Stop();
        sound.Dispose();
        if (!stalls) {
            // The next sound waits for the device's close only within the short bound: however slow the
            // machine, the close is over before it asks.
            ASSERT_OPENER_SETTLES("the close of the sound's silent device");
        }
        EXPECT_EQ(kelvane::OpenALContext::OpenCount(), 0);
        EXPECT_EQ(kelvane::OpenALSource::OpenCount(), 0);
        EXPECT_EQ(kelvane::OpenALBuffer::OpenCount(), 0);
        EXPECT_FALSE(platform::AudioSessionSimulation::IsActive());
    }
    // The file's own errors stay.
    EXPECT_THROW(OpenALSound((folder / "missing.caf").string()), platform::FileNotFoundException);
    // A server that never answers leaves the open going on, which the sounds would take when it ended.
    EXPECT_THAT(console,
                ElementsAre(stalls ? AllOf(HasSubstr("the default OpenAL output is not open yet"),
                                           HasSubstr("the sound will start when its output is ready"))
                                   : AllOf(HasSubstr("the default OpenAL output cannot be opened"),
                                           HasSubstr("running without sound"))));
    testsupport::ChildTestDone(platform::AudioOutputOpener::InFlight());
}

} // namespace
