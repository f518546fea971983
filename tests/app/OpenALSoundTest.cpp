// Sounds built from CAF files on OpenAL Soft's null backend: what reaches the buffer and the source, the
// errors of malformed files (which leave nothing open), the audio session's steps, and disposal.
#include "app/OpenALSound.h"

#include "platform/audiotoolbox/AudioOutput.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "tests/support/CafBuilder.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

using kelvane::OpenALSound;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::CafBuilder;

// Each test gets a fresh temporary folder for its CAF files and captures every console line, so
// tests can require silence or one exact message.
class OpenALSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::PrepareAudioOutput();
        // These tests are about the sounds, not about how long an open may take on a loaded machine.
        platform::AudioOutputOpener::UseForTests({}, std::chrono::seconds(60));
    }
    // Calls UseForTests with no timeout argument, undoing the 60 s bound set in SetUp.
    void TearDown() override { platform::AudioOutputOpener::UseForTests({}); }

    // Each call writes a new file (sound1.caf, sound2.caf, …) and returns its path.
    std::string Write(const std::vector<std::uint8_t>& bytes) {
        const auto path = scratch.File("sound" + std::to_string(++files) + ".caf");
        CafBuilder::WriteFile(path, bytes);
        return path.string();
    }

    // The state that must hold after a disposal or a failed construction: no contexts, sources or
    // buffers counted, no current context, and the session inactive.
    static void ExpectNothingOpen() {
        EXPECT_EQ(kelvane::OpenALContext::OpenCount(), 0);
        EXPECT_EQ(kelvane::OpenALSource::OpenCount(), 0);
        EXPECT_EQ(kelvane::OpenALBuffer::OpenCount(), 0);
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
        EXPECT_FALSE(platform::AudioSessionSimulation::IsActive());
    }

    // Preset to -1, so a query that writes nothing shows as -1 instead of a value that could pass.
    static ALint SourceInt(const OpenALSound& sound, ALenum parameter) {
        ALint value = -1;
        alGetSourcei(sound.Source(), parameter, &value);
        return value;
    }
    static ALint BufferInt(const OpenALSound& sound, ALenum parameter) {
        ALint value = -1;
        alGetBufferi(sound.Buffer(), parameter, &value);
        return value;
    }

    testsupport::TempFolder scratch;
    // Filled by `capture` for the fixture's whole life.
    std::vector<std::string> console;
    platform::Console::Capture capture{[this](const std::string& line) { console.push_back(line); }};
    int files = 0;
};

// At 441 Hz and 44100 frames a second, one period is 100 frames; 16-bit mono makes that 200 bytes.
const auto Tone = CafBuilder::Sine16(441, 44100, 100); // 100 frames, 200 bytes

// Each kind names one exact exception class; typeid compares dynamic types, so a subclass does not
// pass for its base.
enum class Kind { General, Argument, ArgumentOutOfRange, Overflow, FileNotFound };

struct MalformedCase {
    const char* name;
    std::vector<std::uint8_t> bytes; // empty: no file at all
    Kind kind;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class MalformedFileTest : public OpenALSoundTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedFileTest, RaisesItsErrorAndLeavesNothingOpen) {
    // Empty bytes give a path in the scratch folder that is never written.
    const std::string path =
        GetParam().bytes.empty() ? scratch.File("missing.caf").string() : Write(GetParam().bytes);
    std::unique_ptr<OpenALSound> sound;
    try {
        sound = std::make_unique<OpenALSound>(path);
        // Reached only if the constructor returned; every case must throw.
        FAIL() << "no error";
    } catch (const platform::Exception& error) {
        const std::type_info& kind = typeid(error);
        switch (GetParam().kind) {
        case Kind::General:
            EXPECT_EQ(kind, typeid(platform::Exception)) << error.what();
            break;
        case Kind::Argument:
            EXPECT_EQ(kind, typeid(platform::ArgumentException)) << error.what();
            break;
        case Kind::ArgumentOutOfRange:
            EXPECT_EQ(kind, typeid(platform::ArgumentOutOfRangeException)) << error.what();
            break;
        case Kind::Overflow:
            EXPECT_EQ(kind, typeid(platform::OverflowException)) << error.what();
            break;
        case Kind::FileNotFound:
            EXPECT_EQ(kind, typeid(platform::FileNotFoundException)) << error.what();
            break;
        }
        // The message must name the file's path.
        EXPECT_THAT(error.what(), ::testing::HasSubstr(path));
    }
    // Every failure must release whatever the constructor had opened and print nothing.
    ExpectNothingOpen();
    EXPECT_THAT(console, IsEmpty());
}

// Drops the last `drop` bytes; `drop` must not exceed the file's length.
std::vector<std::uint8_t> Truncated(const CafBuilder& file, std::size_t drop) {
    const auto& bytes = file.Bytes();
    return {bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(drop)};
}

// Any type code other than the builder's default gives the general Exception, including changes of
// case. Data sizes of -1 or 2^31 overflow, and other chunks with sizes negative as 64 or 32 bits
// are out of range. Files that end early are Argument errors.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedFileTest,
    ::testing::Values(
        MalformedCase{"MissingFile", {}, Kind::FileNotFound},
        MalformedCase{"WrongTypeCode", CafBuilder("RIFF").Desc(44100, 1, 16).Data(Tone).Bytes(),
                      Kind::General},
        MalformedCase{"TypeCodeInCapitals", CafBuilder("CAFF").Desc(44100, 1, 16).Data(Tone).Bytes(),
                      Kind::General},
        MalformedCase{"TypeCodeWithOneCapital", CafBuilder("Caff").Desc(44100, 1, 16).Data(Tone).Bytes(),
                      Kind::General},
        MalformedCase{"ShorterThanTheTypeCode", {'c', 'a', 'f'}, Kind::General},
        MalformedCase{"HeaderOnly", CafBuilder().Bytes(), Kind::Argument},
        MalformedCase{"EndsBeforeTheDataChunk", CafBuilder().Desc(44100, 1, 16).Bytes(), Kind::Argument},
        MalformedCase{"EndsInsideTheDataChunkSize",
                      Truncated(CafBuilder().Desc(44100, 1, 16).Chunk("data", 0), 3), Kind::Argument},
        MalformedCase{"DescriptionUnder32Bytes",
                      CafBuilder()
                          .Chunk("desc",
                                 [] {
                                     // Cut to 28 bytes, under the 32 a description needs.
                                     auto payload = CafBuilder::DescPayload(44100, 1, 16);
                                     payload.resize(28);
                                     return payload;
                                 }())
                          .Data(Tone)
                          .Bytes(),
                      Kind::Argument},
        MalformedCase{"DescriptionCutByTheEndOfTheFile", Truncated(CafBuilder().Desc(44100, 1, 16), 8),
                      Kind::Argument},
        MalformedCase{"DataSizeMinusOne", CafBuilder().Desc(44100, 1, 16).Chunk("data", -1, Tone).Bytes(),
                      Kind::Overflow},
        MalformedCase{"DataSize2To31",
                      CafBuilder().Desc(44100, 1, 16).Chunk("data", 2147483648LL, Tone).Bytes(),
                      Kind::Overflow},
        MalformedCase{"NegativeOtherChunk",
                      CafBuilder().Desc(44100, 1, 16).Chunk("free", -1).Data(Tone).Bytes(),
                      Kind::ArgumentOutOfRange},
        MalformedCase{"OtherChunkNegativeIn32Bits",
                      CafBuilder().Desc(44100, 1, 16).Chunk("pakt", 0x80000000LL).Data(Tone).Bytes(),
                      Kind::ArgumentOutOfRange},
        MalformedCase{"OtherChunkRunningOffTheEnd",
                      CafBuilder().Desc(44100, 1, 16).Chunk("free", 1000, {1, 2, 3}).Bytes(),
                      Kind::Argument}),
    testsupport::CaseName());

struct LoadCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ALint size;
    ALint frequency;
    ALint channels;
    ALint bits;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadTest : public OpenALSoundTest, public ::testing::WithParamInterface<LoadCase> {};

// Each file must load without console output. The buffer must report the expected size, rate,
// channels and bits, and the source's AL_BUFFER must name that buffer, which shows it is attached.
TEST_P(LoadTest, UploadsTheSamplesAndAttachesTheBuffer) {
    OpenALSound sound(Write(GetParam().bytes));
    EXPECT_THAT(console, IsEmpty());
    EXPECT_EQ(BufferInt(sound, AL_SIZE), GetParam().size);
    EXPECT_EQ(BufferInt(sound, AL_FREQUENCY), GetParam().frequency);
    EXPECT_EQ(BufferInt(sound, AL_CHANNELS), GetParam().channels);
    EXPECT_EQ(BufferInt(sound, AL_BITS), GetParam().bits);
    EXPECT_EQ(SourceInt(sound, AL_BUFFER), static_cast<ALint>(sound.Buffer()));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    sound.Dispose();
    ExpectNothingOpen();
}

// Parsing stops at the data chunk, so malformed chunks after it never matter. A data chunk of only
// four bytes uploads zero bytes. A declared size of 5000 past the end uploads the 200 bytes
// present. A rate of 22050.9 becomes 22050. The later of two descriptions wins.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadTest,
    ::testing::Values(
        LoadCase{"Mono16", CafBuilder().Desc(44100, 1, 16).Data(Tone).Bytes(), 200, 44100, 1, 16},
        LoadCase{"Stereo8", CafBuilder().Desc(8000, 2, 8).Data(std::vector<std::uint8_t>(64, 128)).Bytes(),
                 64, 8000, 2, 8},
        LoadCase{"FreeAndPaktChunksSkipped",
                 CafBuilder()
                     .Desc(44100, 1, 16)
                     .Chunk("free", std::vector<std::uint8_t>(10, 0xFF))
                     .Chunk("pakt", std::vector<std::uint8_t>(24, 0x7F))
                     .Data(Tone)
                     .Bytes(),
                 200, 44100, 1, 16},
        LoadCase{"MalformedChunksAfterTheDataNeverRead",
                 CafBuilder().Desc(44100, 1, 16).Data(Tone).Chunk("desc", -1, {1, 2}).Chunk("zz", 99).Bytes(),
                 200, 44100, 1, 16},
        LoadCase{"DataPayloadOfFourBytes", CafBuilder().Desc(44100, 1, 16).Data({}).Bytes(), 0, 44100, 1, 16},
        LoadCase{"DataLongerThanTheFile",
                 CafBuilder()
                     .Desc(44100, 1, 16)
                     .Chunk("data", 5000,
                            [] {
                                // Four zero bytes come before the tone, so the samples start after
                                // the data chunk's leading four bytes.
                                std::vector<std::uint8_t> payload(4, 0);
                                payload.insert(payload.end(), Tone.begin(), Tone.end());
                                return payload;
                            }())
                     .Bytes(),
                 200, 44100, 1, 16},
        LoadCase{"SampleRateTruncated", CafBuilder().Desc(22050.9, 1, 16).Data(Tone).Bytes(), 200, 22050, 1,
                 16},
        LoadCase{"LaterDescriptionWins", CafBuilder().Desc(8000, 2, 8).Desc(44100, 1, 16).Data(Tone).Bytes(),
                 200, 44100, 1, 16},
        LoadCase{"DescriptionPayloadBeyond32BytesIgnored",
                 CafBuilder()
                     .Chunk("desc",
                            [] {
                                // Grown to 40 bytes, with the 8 extra bytes filled with 0xEE; only
                                // the first 32 are read.
                                auto payload = CafBuilder::DescPayload(44100, 1, 16);
                                payload.resize(40, 0xEE);
                                return payload;
                            }())
                     .Data(Tone)
                     .Bytes(),
                 200, 44100, 1, 16}),
    testsupport::CaseName());

// When data comes before any description, the upload uses an empty one: rate 0, which maps to
// STEREO16. OpenAL then reports AL_INVALID_VALUE, which is printed and not thrown, and the buffer
// is still attached to the source.
TEST_F(OpenALSoundTest, DataBeforeAnyDescriptionUploadsWithTheEmptyDescription) {
    OpenALSound sound(Write(CafBuilder().Data(Tone).Desc(44100, 1, 16).Bytes()));
    EXPECT_EQ(sound.Description().sampleRate, 0.0);
    EXPECT_EQ(sound.Description().ALFormat(), AL_FORMAT_STEREO16);
    EXPECT_THAT(console,
                ElementsAre("OpenALSound: OpenAL error after uploading the samples: AL_INVALID_VALUE"));
    EXPECT_EQ(SourceInt(sound, AL_BUFFER), static_cast<ALint>(sound.Buffer()));
    sound.Dispose();
}

TEST_F(OpenALSoundTest, PlaysStopsLoopsAndTakesThePitchOnItsSource) {
    OpenALSound sound(Write(CafBuilder().Desc(44100, 1, 16).Data(Tone).Bytes()));
    // Construction activates the session and makes a context current.
    EXPECT_TRUE(platform::AudioSessionSimulation::IsActive());
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    EXPECT_NE(SourceInt(sound, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(SourceInt(sound, AL_LOOPING), AL_FALSE);

    sound.SetLooping(true);
    EXPECT_EQ(SourceInt(sound, AL_LOOPING), AL_TRUE);
    sound.Play();
    EXPECT_EQ(SourceInt(sound, AL_SOURCE_STATE), AL_PLAYING);
    // The pitch is set on the source through OpenAL directly; OpenALSound offers no setter for it.
    alSourcef(sound.Source(), AL_PITCH, 1.5f);
    ALfloat pitch = 0;
    alGetSourcef(sound.Source(), AL_PITCH, &pitch);
    EXPECT_EQ(pitch, 1.5f);
    sound.Stop();
    EXPECT_EQ(SourceInt(sound, AL_SOURCE_STATE), AL_STOPPED);
    sound.Play();
    EXPECT_EQ(SourceInt(sound, AL_SOURCE_STATE), AL_PLAYING);
    sound.SetLooping(false);
    EXPECT_EQ(SourceInt(sound, AL_LOOPING), AL_FALSE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    // After disposal, Play, Stop and a second Dispose do nothing: nothing reopens and nothing is
    // printed.
    sound.Dispose();
    ExpectNothingOpen();
    // A disposed sound does nothing more.
    sound.Play();
    sound.Stop();
    sound.Dispose();
    ExpectNothingOpen();
    EXPECT_THAT(console, IsEmpty());
}

TEST_F(OpenALSoundTest, SecondSoundSetsCategoryAndActivatesWithoutInitialisingAgain) {
    const std::string path = Write(CafBuilder().Desc(44100, 1, 16).Data(Tone).Bytes());
    auto first = std::make_unique<OpenALSound>(path);
    EXPECT_TRUE(platform::AudioSessionSimulation::IsInitialized());
    first->Dispose();
    EXPECT_FALSE(platform::AudioSessionSimulation::IsActive());

    // The category is changed to ambient between the two sounds; the second construction must set
    // MediaPlayback again.
    const platform::UInt32 ambient = platform::kAudioSessionCategory_AmbientSound;
    ASSERT_EQ(platform::AudioSessionSetProperty(platform::kAudioSessionProperty_AudioCategory, 4, &ambient),
              0);
    // Initialising again would answer "already initialised" and fail the construction.
    OpenALSound second(path);
    EXPECT_TRUE(platform::AudioSessionSimulation::IsActive());
    platform::UInt32 category = 0;
    platform::UInt32 size = 4;
    ASSERT_EQ(
        platform::AudioSessionGetProperty(platform::kAudioSessionProperty_AudioCategory, &size, &category),
        0);
    EXPECT_EQ(category, platform::kAudioSessionCategory_MediaPlayback);
    second.Dispose();
    ExpectNothingOpen();
}

TEST_F(OpenALSoundTest, FailedDeactivationRaisesAfterReleasingOpenAL) {
    OpenALSound sound(Write(CafBuilder().Desc(44100, 1, 16).Data(Tone).Bytes()));
    // After the reset, deactivation fails with NotInitialized. OpenAL must already be released
    // when the exception leaves Dispose.
    platform::AudioSessionSimulation::Reset(); // the session forgets it was initialised
    try {
        sound.Dispose();
        FAIL() << "no error";
    } catch (const platform::AudioSessionException& error) {
        EXPECT_EQ(error.Status(), platform::kAudioSessionNotInitialized);
    }
    ExpectNothingOpen();
    // Put the session back as the sounds of this process know it.
    EXPECT_EQ(platform::AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(OpenALSoundTest, HandlesAreMoveOnlyAndMovedFromHandlesReleaseNothing) {
    {
        auto context = kelvane::OpenALContext::OpenDefault();
        EXPECT_EQ(alcGetCurrentContext(), context.Context());
        auto source = kelvane::OpenALSource::Generated();
        ASSERT_NE(source.Name(), 0u);
        const ALuint name = source.Name();
        // A moved-from source holds name 0, and its Reset releases nothing: the count stays 1 and
        // the name is still a source.
        kelvane::OpenALSource moved(std::move(source));
        EXPECT_EQ(source.Name(), 0u);
        EXPECT_EQ(moved.Name(), name);
        source.Reset();
        EXPECT_EQ(kelvane::OpenALSource::OpenCount(), 1);
        EXPECT_TRUE(alIsSource(name));
        // Reset on the owner deletes the OpenAL source.
        moved.Reset();
        EXPECT_FALSE(alIsSource(name));

        // A moved-from context holds a null context and device; its Reset leaves the current
        // context in place.
        kelvane::OpenALContext other = std::move(context);
        EXPECT_EQ(context.Context(), nullptr);
        EXPECT_EQ(context.Device(), nullptr);
        context.Reset();
        EXPECT_EQ(kelvane::OpenALContext::OpenCount(), 1);
        EXPECT_NE(alcGetCurrentContext(), nullptr);
    }
    // Leaving the scope destroys `other`, which closes the context.
    ExpectNothingOpen();
    // Checked at compile time: these handles can only be moved, as shown above.
    static_assert(!std::is_copy_constructible_v<kelvane::OpenALBuffer>);
    static_assert(!std::is_copy_constructible_v<kelvane::OpenALContext>);
    static_assert(!std::is_copy_constructible_v<OpenALSound>);
}

} // namespace
