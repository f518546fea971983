// The chunk walk of a CAF sound file held in memory: the file header, the audio description and where
// the sample bytes lie. The sound reads its file through this before it makes any OpenAL call.
#pragma once

#include "app/CafAudioDescription.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kelvane {

struct CafContents {
    // The last description chunk before the data chunk; a fresh description when there is none.
    CafAudioDescription description;
    // The data chunk's payload after its 4-byte edit count, inside the bytes given to ReadCafFile (empty
    // for a payload of 4 bytes or fewer, then at the payload's end).
    std::span<const std::uint8_t> samples;
    std::size_t samplesOffset = 0;
};

// Walks `bytes` (a whole CAF file; `path` only names it in messages) up to and including the data chunk.
// Raises a general error when the type code is not 'caff', an argument error when the file ends before
// the data chunk or a description is too short, an out-of-range argument error (parameter "count") for a
// chunk with a negative 32-bit size and an overflow error for a data chunk size outside 0 to 2147483647.
CafContents ReadCafFile(std::span<const std::uint8_t> bytes, const std::string& path);

} // namespace kelvane
