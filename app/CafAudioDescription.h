// The audio description chunk of a CAF sound file, and the OpenAL sample format it calls for. The sound
// reads the chunk's payload into one of these before it uploads the samples.
#pragma once

#include <AL/al.h>

#include <cstdint>
#include <span>
#include <string>

namespace kelvane {

class CafAudioDescription {
public:
    CafAudioDescription() = default;
    virtual ~CafAudioDescription() = default;

    // Reads the seven fields in file order from the start of a description chunk's payload (32 bytes,
    // big-endian; anything beyond is ignored). A field that runs past the payload raises an argument
    // error; the fields before it keep their new values.
    void Parse(std::span<const std::uint8_t> payload);

    // The sample format for alBufferData, from the channel count and sample width.
    ALenum ALFormat() const;

    virtual std::string ToString() const;

    double sampleRate = 0;
    std::string formatId;
    std::int32_t formatFlags = 0;
    std::int32_t bytesPerPacket = 0;
    std::int32_t framesPerPacket = 0;
    std::int32_t channelsPerFrame = 0;
    std::int32_t bitsPerChannel = 0;
};

} // namespace kelvane
