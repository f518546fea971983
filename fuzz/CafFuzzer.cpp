// Fuzzes the CAF chunk walk with the bytes of a whole file, no OpenAL involved. The system's own errors
// are the expected outcome of bad input; anything else escapes and counts as a finding.
#include "app/CafFile.h"

#include "platform/system/Errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const kelvane::CafContents contents = kelvane::ReadCafFile({data, size}, "fuzz.caf");
        // The samples must be the input's own bytes at the offset reported; copying them, as OpenAL does,
        // lets AddressSanitizer see a span that runs past them.
        if (contents.samplesOffset + contents.samples.size() > size ||
            (!contents.samples.empty() && contents.samples.data() != data + contents.samplesOffset)) {
            std::abort();
        }
        const std::vector<std::uint8_t> copy(contents.samples.begin(), contents.samples.end());
        contents.description.ToString();
    } catch (const platform::Exception&) {
    }
    return 0;
}
