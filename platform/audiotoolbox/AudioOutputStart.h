// The default sound output, opened on a worker while the launch goes on, so that the first sound does not
// wait the twenty-odd milliseconds OpenAL Soft takes to start. The first sound takes it; later sounds, and
// any run without a start, open their own.
#pragma once

#include "platform/audiotoolbox/DefaultAudioOutput.h"

#include <optional>
#include <thread>

namespace platform {

// One start at a time, for the life of the object: the constructor begins opening the output on a worker,
// the destructor waits for the worker and closes the output if nobody took it. The output backend must be
// chosen (PrepareAudioOutput) before, since the worker reads the environment. A second start while one is
// alive is a platform::InvalidOperationException.
class AudioOutputStart {
public:
    AudioOutputStart();
    ~AudioOutputStart();
    AudioOutputStart(const AudioOutputStart&) = delete;
    AudioOutputStart& operator=(const AudioOutputStart&) = delete;

    // The started output, once: waits for the worker when it is still opening it. A failed open is
    // handed over as it is, with its Error(). nullopt when no start is alive or its output was taken.
    static std::optional<DefaultAudioOutput> Take();

private:
    std::jthread worker;
};

} // namespace platform
