// Real playback: OpenAL Soft's wave backend records what a sound plays into a file, which the test reads
// back. The backend is chosen through ALSOFT_CONF before the first OpenAL call of the process, so these
// tests record only when run on their own, as ctest runs them, or after one another; they skip when other
// OpenAL tests of the same process came first. The recording's folder must outlive OpenAL's configuration,
// which lasts as long as the process, so it is the temporary folder itself.
#include "app/OpenALSound.h"

#include "platform/audiotoolbox/AudioDeviceWork.h"
#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "tests/support/CafBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using kelvane::OpenALSound;
using testsupport::CafBuilder;

constexpr int Rate = 44100;
constexpr double ToneHz = 441;     // 100 frames a period
constexpr int ToneFrames = 2000;   // 20 whole periods, about 45 ms
constexpr int Window = Rate / 100; // 10 ms

struct Recording {
    std::vector<double> samples; // mono, -1 to 1
    bool complete = false;       // the header's sizes were written when the device closed
};

// The little of WAV that the backend writes: RIFF, "fmt " (16-bit PCM mono asked for), "data".
Recording ReadWave(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    auto u32 = [&](std::size_t at) {
        return at + 4 <= bytes.size() ? static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 |
                                                                   bytes[at + 2] << 16 | bytes[at + 3] << 24)
                                      : 0u;
    };
    Recording recording;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) {
        return recording;
    }
    recording.complete = u32(4) == bytes.size() - 8;
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4)) {
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            for (std::size_t i = at + 8; i + 1 < bytes.size(); i += 2) {
                recording.samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8) /
                                            32768.0);
            }
            break;
        }
    }
    return recording;
}

bool Sounding(const std::vector<double>& samples, std::size_t window) {
    double energy = 0;
    for (std::size_t i = window * Window; i < (window + 1) * Window; ++i) {
        energy += samples[i] * samples[i];
    }
    return std::sqrt(energy / Window) > 0.02;
}

// The 10-ms windows from the first sounding one to the last.
struct SoundRun {
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t runs = 0; // separate stretches of sound
};

SoundRun SoundingRun(const std::vector<double>& samples) {
    SoundRun run;
    bool previous = false;
    for (std::size_t w = 0; w < samples.size() / Window; ++w) {
        const bool now = Sounding(samples, w);
        if (now && !previous) {
            ++run.runs;
            if (run.runs == 1) {
                run.first = w;
            }
        }
        if (now) {
            run.end = w + 1;
        }
        previous = now;
    }
    return run;
}

// Frequency from the rising zero crossings between two sample indices, interpolated between samples.
double Frequency(const std::vector<double>& samples, std::size_t begin, std::size_t end) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0) {
                first = at;
            }
            last = at;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * Rate / (last - first) : 0;
}

// OpenAL Soft's configuration and the recording it writes, in one folder for the whole process (OpenAL
// Soft may read its configuration only once); the folder goes when the process ends.
struct ProcessFiles {
    testsupport::TempFolder folder;
    std::filesystem::path config = folder.File("alsoft.conf");
    std::filesystem::path recording = folder.File("recording.wav");
};

const ProcessFiles& Files() {
    static const ProcessFiles files;
    return files;
}

class OpenALPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(Files().config) << "drivers = wave\nchannels = mono\nsample-type = int16\n"
                                         "frequency = 44100\n[wave]\nfile = "
                                      << recordingPath.string() << "\n";
        setenv("ALSOFT_CONF", Files().config.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
        platform::PrepareAudioOutput();
        soundPath = scratch.File("tone.caf");
        CafBuilder().Desc(Rate, 1, 16).Data(CafBuilder::Sine16(ToneHz, Rate, ToneFrames)).WriteTo(soundPath);
    }

    // A looping sound, recorded until it has sounded for `sounding` windows after Play, and then until
    // `silent` windows of silence follow it after Stop; then disposed. The backend records in real time on
    // a thread of its own, so each step waits for what the recording shows (bounded), not for a time.
    Recording Record(float pitch, std::size_t sounding, std::size_t silent) {
        OpenALSound sound(soundPath.string());
        if (!std::filesystem::exists(recordingPath)) {
            sound.Dispose();
            return {};
        }
        sound.SetLooping(true);
        alSourcef(sound.Source(), AL_PITCH, pitch);
        // Recording, with silence before the sound.
        WaitForRecording("five windows of silence before Play", [](const Recording& r, const SoundRun& run) {
            return run.runs == 0 && r.samples.size() >= 5 * Window;
        });
        sound.Play();
        WaitForRecording("the sound to last " + std::to_string(sounding) + " windows",
                         [&](const Recording& r, const SoundRun& run) {
                             // A sound that ends by itself while it plays (no loop) fails at once.
                             if (run.runs > 0 && r.samples.size() / Window >= run.end + 10) {
                                 ADD_FAILURE() << "the sound ended after " << run.end - run.first
                                               << " windows while playing";
                                 return true;
                             }
                             return run.runs > 0 && run.end - run.first >= sounding;
                         });
        sound.Stop();
        WaitForRecording("silence of " + std::to_string(silent) + " windows after Stop",
                         [&](const Recording& r, const SoundRun& run) {
                             return run.runs > 0 && r.samples.size() / Window >= run.end + silent;
                         });
        sound.Dispose();
        EXPECT_EQ(kelvane::OpenALContext::OpenCount(), 0);
        EXPECT_FALSE(platform::AudioSessionSimulation::IsActive());
        // The device closes on the platform's worker, which finishes the recording.
        EXPECT_TRUE(platform::AudioDeviceWork::WaitUntilIdle(std::chrono::steady_clock::now() +
                                                             std::chrono::seconds(60)));
        return ReadWave(recordingPath);
    }

    // Reads the recording as it grows until `reached` holds, for at most a bound far beyond the real time
    // it takes; past it the test fails, saying what it waited for.
    void WaitForRecording(const std::string& what,
                          const std::function<bool(const Recording&, const SoundRun&)>& reached) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const Recording recording = ReadWave(recordingPath);
            if (reached(recording, SoundingRun(recording.samples))) {
                return;
            }
            if (std::chrono::steady_clock::now() > bound) {
                ADD_FAILURE() << "the recording did not show " << what << " within 60 s; it holds "
                              << recording.samples.size() / Window << " windows";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove(recordingPath, ignored);
    }

    testsupport::TempFolder scratch;
    std::filesystem::path recordingPath = Files().recording;
    std::filesystem::path soundPath;
};

#define SKIP_UNLESS_RECORDED(recording)                                                                      \
    if ((recording).samples.empty() && !std::filesystem::exists(recordingPath))                              \
    GTEST_SKIP() << "OpenAL Soft was started earlier in this process; run this test on its own"

TEST_F(OpenALPlaybackTest, LoopingSoundPlaysUntilStoppedThenSilence) {
    const Recording recording = Record(1.0f, 30, 15);
    SKIP_UNLESS_RECORDED(recording);
    EXPECT_TRUE(recording.complete) << "the device was not closed";
    const SoundRun run = SoundingRun(recording.samples);
    EXPECT_EQ(run.runs, 1u);
    // The tone lasts 45 ms; sounding four times as long shows it looping (and leaves room for the
    // frequency's windows below).
    ASSERT_GE((run.end - run.first) * 10, 200u);
    EXPECT_GE(recording.samples.size() / Window - run.end, 8u) << "no silence after Stop";
    EXPECT_NEAR(Frequency(recording.samples, (run.first + 2) * Window, (run.end - 2) * Window), ToneHz,
                ToneHz * 0.02);
}

TEST_F(OpenALPlaybackTest, PitchOfOneAndAHalfRaisesTheFrequency) {
    const Recording recording = Record(1.5f, 25, 6);
    SKIP_UNLESS_RECORDED(recording);
    const SoundRun run = SoundingRun(recording.samples);
    ASSERT_GE(run.end - run.first, 10u);
    EXPECT_NEAR(Frequency(recording.samples, (run.first + 2) * Window, (run.end - 2) * Window), ToneHz * 1.5,
                ToneHz * 1.5 * 0.02);
}

} // namespace
