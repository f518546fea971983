// The tone that the build writes into the bundle: a sound the toy loads without complaint, in OpenAL's
// layout, whose loop closes without a click.
#include "app/OpenALSound.h"

#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/system/Console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// ctest names the bundle; a run by hand from the build folder finds it there.
std::filesystem::path TonePath() {
    const char* bundle = std::getenv("GADGET_BUNDLE");
    return std::filesystem::path(bundle ? bundle : "../Gadget.app") / "Tone.caf";
}

#define SKIP_WITHOUT_BUNDLE()                                                                                \
    if (!std::getenv("GADGET_BUNDLE") && !std::filesystem::exists(TonePath()))                               \
    GTEST_SKIP() << "no bundle here; set GADGET_BUNDLE to the bundle folder"

TEST(ToneAssetTest, LoadsAsMono16At44100WithoutOpenALErrors) {
    SKIP_WITHOUT_BUNDLE();
    platform::PrepareAudioOutput();
    // About the asset, not about how long an open may take on a loaded machine.
    platform::AudioOutputOpener::UseForTests({}, std::chrono::seconds(60));
    std::vector<std::string> console;
    platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    kelvane::OpenALSound sound(TonePath().string());
    EXPECT_THAT(console, ::testing::IsEmpty());
    EXPECT_EQ(sound.Description().formatId, "lpcm");
    EXPECT_EQ(sound.Description().sampleRate, 44100.0);
    EXPECT_EQ(sound.Description().ALFormat(), AL_FORMAT_MONO16);
    ALint size = 0;
    alGetBufferi(sound.Buffer(), AL_SIZE, &size);
    EXPECT_GE(size, 44100 * 2); // at least a second: a loop that does not drone on one short cycle
    sound.Dispose();
}

TEST(ToneAssetTest, LoopStartsAtZeroAndClosesWithoutAJump) {
    SKIP_WITHOUT_BUNDLE();
    std::ifstream in(TonePath(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    // caff header (8), desc chunk (12 + 32), data chunk header (12) and edit count (4).
    constexpr std::size_t samplesAt = 8 + 44 + 12 + 4;
    ASSERT_GT(bytes.size(), samplesAt + 4);
    ASSERT_EQ(std::string(bytes.begin() + 52, bytes.begin() + 56), "data");
    std::vector<int> samples;
    for (std::size_t i = samplesAt; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    EXPECT_EQ(samples.front(), 0);
    int largestStep = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
    }
    // Wrapping from the last sample to the first is a step like any other in the tone.
    EXPECT_LE(std::abs(samples.front() - samples.back()), largestStep);
    EXPECT_LT(largestStep, 2000);
}

} // namespace
