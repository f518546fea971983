// The description chunk: its fields, the sample format it chooses and its text form.
#include "app/CafAudioDescription.h"

#include "platform/system/Errors.h"
#include "tests/support/CafBuilder.h"
#include "tests/support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using kelvane::CafAudioDescription;

// Each case gives the channel and bit counts put into a description and the OpenAL format ALFormat
// must return.
struct FormatCase {
    const char* name;
    std::int32_t channels;
    std::int32_t bits;
    ALenum expected;
};

// Failure messages name the case by its name instead of printing the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class ALFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ALFormatTest, FollowsChannelsAndBits) {
    CafAudioDescription description;
    description.channelsPerFrame = GetParam().channels;
    description.bitsPerChannel = GetParam().bits;
    // Only these two fields are set, so ALFormat is decided by them alone.
    EXPECT_EQ(description.ALFormat(), GetParam().expected);
}

// The cases show the rule: one channel gives Mono8 at 8 bits and Mono16 otherwise (24 included);
// two channels give Stereo8 or Stereo16 at 8 or 16 bits; any other count, including 0, -1 and 6,
// gives Stereo16 whatever the bits.
INSTANTIATE_TEST_SUITE_P(Formats, ALFormatTest,
                         ::testing::Values(FormatCase{"Mono8", 1, 8, AL_FORMAT_MONO8},
                                           FormatCase{"Mono16", 1, 16, AL_FORMAT_MONO16},
                                           FormatCase{"Mono24IsMono16", 1, 24, AL_FORMAT_MONO16},
                                           FormatCase{"Stereo8", 2, 8, AL_FORMAT_STEREO8},
                                           FormatCase{"Stereo16", 2, 16, AL_FORMAT_STEREO16},
                                           FormatCase{"SixChannels", 6, 16, AL_FORMAT_STEREO16},
                                           FormatCase{"SixChannels8Bit", 6, 8, AL_FORMAT_STEREO16},
                                           FormatCase{"NoChannels", 0, 8, AL_FORMAT_STEREO16},
                                           FormatCase{"NegativeChannels", -1, 16, AL_FORMAT_STEREO16}),
                         testsupport::CaseName());

TEST(CafAudioDescriptionTest, NewDescriptionIsEmpty) {
    const CafAudioDescription description;
    EXPECT_EQ(description.sampleRate, 0.0);
    EXPECT_EQ(description.formatId, "");
    EXPECT_EQ(description.channelsPerFrame, 0);
    EXPECT_EQ(description.bitsPerChannel, 0);
    // With 0 channels the empty description takes the other-count branch and reports Stereo16.
    EXPECT_EQ(description.ALFormat(), AL_FORMAT_STEREO16);
}

TEST(CafAudioDescriptionTest, ParsesTheFieldsInFileOrderAndIgnoresTheRest) {
    // The expected 4 bytes per packet match 2 channels of 16 bits at 1 frame per packet.
    auto payload = testsupport::CafBuilder::DescPayload(44100.9, 2, 16, "lpcm", 12);
    payload.insert(payload.end(), {0xDE, 0xAD}); // beyond 32 bytes: ignored
    CafAudioDescription description;
    description.Parse(payload);
    // A non-integral rate shows it is read as a double, not rounded.
    EXPECT_EQ(description.sampleRate, 44100.9);
    EXPECT_EQ(description.formatId, "lpcm");
    EXPECT_EQ(description.formatFlags, 12);
    EXPECT_EQ(description.bytesPerPacket, 4);
    EXPECT_EQ(description.framesPerPacket, 1);
    EXPECT_EQ(description.channelsPerFrame, 2);
    EXPECT_EQ(description.bitsPerChannel, 16);
    // ToString lists all seven fields in file order, with the format id in single quotes.
    EXPECT_EQ(description.ToString(),
              "CafAudioDescription(sampleRate 44100.9, formatId 'lpcm', formatFlags 12, "
              "bytesPerPacket 4, framesPerPacket 1, channelsPerFrame 2, bitsPerChannel 16)");
}

TEST(CafAudioDescriptionTest, ShortPayloadRaisesAnArgumentErrorAfterTheFieldsItHolds) {
    auto payload = testsupport::CafBuilder::DescPayload(22050, 1, 8);
    // 31 bytes is one short of the 32 parsed, so only the last field, bitsPerChannel, is cut off.
    payload.resize(31);
    CafAudioDescription description;
    try {
        description.Parse(payload);
        FAIL() << "no error";
    } catch (const platform::ArgumentException& error) {
        // The message names the field that did not fit and the payload's size.
        EXPECT_THAT(error.what(), ::testing::HasSubstr("bitsPerChannel"));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("31 bytes"));
    }
    // Fields before the missing one were stored before the throw; bitsPerChannel keeps its default
    // 0.
    EXPECT_EQ(description.sampleRate, 22050.0);
    EXPECT_EQ(description.channelsPerFrame, 1);
    EXPECT_EQ(description.bitsPerChannel, 0);
    // An empty payload throws too.
    EXPECT_THROW(CafAudioDescription().Parse({}), platform::ArgumentException);
}

} // namespace
