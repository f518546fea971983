// Parsing of the description chunk, its sample format and its text form.
#include "app/CafAudioDescription.h"

#include "platform/system/Errors.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace kelvane {

namespace {

// Reads big-endian fields one after another, refusing to run past the payload.
class PayloadReader {
public:
    explicit PayloadReader(std::span<const std::uint8_t> payload)
        : payload(payload) {}

    // The test is written as size minus offset, which cannot wrap because offset never passes the
    // size. For example, with 20 bytes, offset 16 and count 8, it gives 4 < 8 and raises "needs
    // bytes 16 to 23". On a raise, offset stays where it was.
    std::span<const std::uint8_t> Take(std::size_t count, const char* field) {
        if (payload.size() - offset < count) {
            throw platform::ArgumentException("CafAudioDescription: the description payload is " +
                                                  std::to_string(payload.size()) + " bytes; " + field +
                                                  " needs bytes " + std::to_string(offset) + " to " +
                                                  std::to_string(offset + count - 1),
                                              "payload");
        }
        auto bytes = payload.subspan(offset, count);
        offset += count;
        return bytes;
    }

    // Folds the bytes most significant first. For example, 00 00 AC 44 gives 44100. Counts above 8
    // would shift bytes out, but every caller passes 4 or 8.
    std::uint64_t Unsigned(std::size_t count, const char* field) {
        std::uint64_t value = 0;
        for (std::uint8_t byte : Take(count, field)) {
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    std::span<const std::uint8_t> payload;
    std::size_t offset = 0;
};

} // namespace

void CafAudioDescription::Parse(std::span<const std::uint8_t> payload) {
    PayloadReader reader(payload);
    // The eight bytes are the double's bit pattern, not an integer. For example, 40 E5 88 80 00 00
    // 00 00 is bit-cast to 44100.0.
    sampleRate = std::bit_cast<double>(reader.Unsigned(8, "sampleRate"));
    const auto code = reader.Take(4, "formatId");
    // The four code bytes are copied as characters without any check, so a code holding zero bytes
    // keeps them inside the string.
    formatId.assign(code.begin(), code.end());
    // A 4-byte value above 2147483647 wraps to a negative int32 through the conversion. For
    // example, FF FF FF FF becomes -1.
    formatFlags = static_cast<std::int32_t>(reader.Unsigned(4, "formatFlags"));
    bytesPerPacket = static_cast<std::int32_t>(reader.Unsigned(4, "bytesPerPacket"));
    framesPerPacket = static_cast<std::int32_t>(reader.Unsigned(4, "framesPerPacket"));
    channelsPerFrame = static_cast<std::int32_t>(reader.Unsigned(4, "channelsPerFrame"));
    bitsPerChannel = static_cast<std::int32_t>(reader.Unsigned(4, "bitsPerChannel"));
}

// Sample widths other than 8 fall to 16. For example, one channel at 24 bits gives
// AL_FORMAT_MONO16. Any channel count other than 1 or 2, including 0, gives AL_FORMAT_STEREO16.
ALenum CafAudioDescription::ALFormat() const {
    if (channelsPerFrame == 1) {
        return bitsPerChannel == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    }
    if (channelsPerFrame == 2 && bitsPerChannel == 8) {
        return AL_FORMAT_STEREO8;
    }
    return AL_FORMAT_STEREO16;
}

std::string CafAudioDescription::ToString() const {
    // The shortest text that reads back as the same double: 44100 and 44100.9.
    char rate[32];
    // to_chars writes no terminator, so the text is taken from `rate` up to the returned end.
    // Thirty-two characters hold the shortest form of any double.
    const auto end = std::to_chars(rate, rate + sizeof rate, sampleRate).ptr;
    return "CafAudioDescription(sampleRate " + std::string(rate, end) + ", formatId '" + formatId +
           "', formatFlags " + std::to_string(formatFlags) + ", bytesPerPacket " +
           std::to_string(bytesPerPacket) + ", framesPerPacket " + std::to_string(framesPerPacket) +
           ", channelsPerFrame " + std::to_string(channelsPerFrame) + ", bitsPerChannel " +
           std::to_string(bitsPerChannel) + ")";
}

} // namespace kelvane
