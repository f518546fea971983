// The start-up choice of the sound output: probed on folders built by the test, and on this machine, where
// the default OpenAL device must then open.
#include "platform/audiotoolbox/AudioOutput.h"

#include "tests/support/CaseName.h"
#include "tests/support/TempFolder.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

namespace {

using platform::AudioBackendChoice;

// A machine for the probe to look at, given as files to create and environment variables to set,
// with the choice ChooseAudioBackend must return for it.
struct ProbeCase {
    const char* name;
    std::vector<std::string> files;                 // below the probe's root; "~/" is the home folder
    std::map<std::string, std::string> environment; // "~" in a value is the home folder
    std::string configText;                         // written into every file whose name holds "alsoft"
    AudioBackendChoice expected;
};

// gtest prints a parameter through PrintTo in its failure messages; printing only the name keeps
// the vectors and maps out of the report.
void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioOutputProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(AudioOutputProbeTest, ChoosesTheBackend) {
    // Each run gets a fresh scratch folder, so no case sees the files of another.
    testsupport::TempFolder scratch;
    const auto root = scratch.File("root");
    const auto home = scratch.File("home");
    const auto program = scratch.File("program");
    for (const auto& folder : {root, home, program}) {
        std::filesystem::create_directories(folder);
    }
    // "~" alone becomes the home folder itself, while "~/x" drops its first two characters and
    // joins x under home, so "~/runtime" becomes home/runtime.
    auto expand = [&](std::string text) {
        if (text.starts_with("~")) {
            return (home / text.substr(text.size() > 1 ? 2 : 1)).string();
        }
        return text;
    };
    for (const std::string& name : GetParam().files) {
        // "~" names go under home, and "program/" names go under the scratch folder, so
        // "program/alsoft.conf" lands in the folder given as programFolder; any other name goes
        // under root, so "dev/dsp" becomes root/dev/dsp.
        const std::filesystem::path path = name.starts_with("~") ? std::filesystem::path(expand(name))
                                           : name.starts_with("program/") ? scratch.File(name)
                                                                          : root / name;
        std::filesystem::create_directories(path.parent_path());
        // Only names holding "alsoft" get the case's configuration text; device nodes and sockets
        // are stood in for by empty plain files.
        std::ofstream(path) << (name.find("alsoft") != std::string::npos ? GetParam().configText : "");
    }
    // HOME always points at the scratch home, so the real user's files never reach the probe; a
    // case may override it or add variables, with "~" expanded in each value.
    std::map<std::string, std::string> environment{{"HOME", home.string()}};
    for (const auto& [key, value] : GetParam().environment) {
        environment[key] = expand(value);
    }

    platform::AudioOutputProbe probe;
    // The probe reads variables through this callback rather than the process environment, getting
    // nullopt for any key not in the map, so the machine's own settings cannot sway the choice.
    probe.environment = [&](const std::string& key) -> std::optional<std::string> {
        const auto found = environment.find(key);
        return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    // root takes the place of "/" for every absolute path the probe looks at.
    probe.root = root;
    probe.programFolder = program;
    // 1000 matches the "run/user/1000" path of the PulseSocketOfTheUser case.
    probe.userId = 1000;
    EXPECT_EQ(platform::ChooseAudioBackend(probe), GetParam().expected);
}

// Sets drivers under [general] after a comment line; by the cases below, a commented-out drivers
// line or one under another section still gives NullBackend, while a bare "drivers=null" counts as
// configured.
const char* const Drivers = "# mine\n[general]\ndrivers = alsa\n";

// The cases cover an empty machine, ALSA with control nodes only against a playback node, OSS,
// sound-server sockets, environment settings and configuration files in each place;
// ConfiguredWinsOverOutput shows that a configuration outranks a present device.
INSTANTIATE_TEST_SUITE_P(
    Machines, AudioOutputProbeTest,
    ::testing::Values(
        ProbeCase{"NothingThere", {}, {}, "", AudioBackendChoice::NullBackend},
        ProbeCase{"OnlyAlsaControlDevices",
                  {"dev/snd/controlC0", "dev/snd/timer", "dev/snd/pcmC0D0c"},
                  {},
                  "",
                  AudioBackendChoice::NullBackend},
        ProbeCase{"AlsaPlaybackDevice",
                  {"dev/snd/controlC0", "dev/snd/pcmC0D0p"},
                  {},
                  "",
                  AudioBackendChoice::SystemOutput},
        ProbeCase{"OssDevice", {"dev/dsp"}, {}, "", AudioBackendChoice::SystemOutput},
        ProbeCase{
            "PulseSocketOfTheUser", {"run/user/1000/pulse/native"}, {}, "", AudioBackendChoice::SystemOutput},
        ProbeCase{"PipeWireSocketInTheRuntimeFolder",
                  {"~/runtime/pipewire-0"},
                  {{"XDG_RUNTIME_DIR", "~/runtime"}},
                  "",
                  AudioBackendChoice::SystemOutput},
        ProbeCase{"RemotePulseServer",
                  {},
                  {{"PULSE_SERVER", "tcp:10.0.0.2"}},
                  "",
                  AudioBackendChoice::SystemOutput},
        ProbeCase{"DriversInTheEnvironment",
                  {},
                  {{"ALSOFT_DRIVERS", "pulse"}},
                  "",
                  AudioBackendChoice::UserConfigured},
        ProbeCase{"ConfigurationFileInTheEnvironment",
                  {},
                  {{"ALSOFT_CONF", "/somewhere/my.conf"}},
                  "",
                  AudioBackendChoice::UserConfigured},
        ProbeCase{"StockSystemFileChoosesNoDrivers",
                  {"etc/openal/alsoft.conf"},
                  {},
                  "[general]\n#drivers =\n[decoder]\nhq-mode = false\n[wave]\n",
                  AudioBackendChoice::NullBackend},
        ProbeCase{"DriversOfAnotherBlockOnly",
                  {"etc/openal/alsoft.conf"},
                  {},
                  "[pulse]\ndrivers = x\n",
                  AudioBackendChoice::NullBackend},
        ProbeCase{"SystemFile", {"etc/openal/alsoft.conf"}, {}, Drivers, AudioBackendChoice::UserConfigured},
        ProbeCase{"XdgSystemFile",
                  {"etc/xdg/alsoft.conf"},
                  {},
                  "drivers=null\n",
                  AudioBackendChoice::UserConfigured},
        ProbeCase{"HomeRcFile", {"~/.alsoftrc"}, {}, Drivers, AudioBackendChoice::UserConfigured},
        ProbeCase{
            "UserConfigFolder", {"~/.config/alsoft.conf"}, {}, Drivers, AudioBackendChoice::UserConfigured},
        ProbeCase{"XdgConfigHome",
                  {"~/cfg/alsoft.conf"},
                  {{"XDG_CONFIG_HOME", "~/cfg"}},
                  Drivers,
                  AudioBackendChoice::UserConfigured},
        ProbeCase{
            "BesideTheProgram", {"program/alsoft.conf"}, {}, Drivers, AudioBackendChoice::UserConfigured},
        ProbeCase{"ConfiguredWinsOverOutput",
                  {"dev/snd/pcmC0D0p", "~/.alsoftrc"},
                  {},
                  Drivers,
                  AudioBackendChoice::UserConfigured}),
    testsupport::CaseName());

// This machine has no sound card: after the start-up choice the default device opens all the same.
TEST(AudioOutputTest, DefaultDeviceOpensAfterPreparing) {
    // Read before preparing, because the preparation itself may set ALSOFT_DRIVERS, as the check
    // below expects.
    const bool configured = std::getenv("ALSOFT_DRIVERS") || std::getenv("ALSOFT_CONF");
    const AudioBackendChoice choice = platform::PrepareAudioOutput();
    // With nothing configured by the user and no output found, preparing is expected to have set
    // ALSOFT_DRIVERS to "null" in this process's environment.
    if (!configured && choice == AudioBackendChoice::NullBackend) {
        EXPECT_STREQ(std::getenv("ALSOFT_DRIVERS"), "null");
    }
    // A null name asks OpenAL for its default device, which must open whatever the choice was, for
    // instance through the null backend on a machine without a sound card.
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(alcCloseDevice(device));
}

} // namespace
