// The default sound output, opened on a worker while the launch goes on, so that the first sound does not
// wait the twenty-odd milliseconds OpenAL Soft takes to start. The first DefaultAudioOutput::Open takes
// it from the opener's slot.
#pragma once

namespace platform {

// One start at a time, for the life of the object: the constructor begins opening the output on a worker
// (AudioOutputOpener::Begin), the destructor closes the output if nobody took it, and never waits: an
// open still in flight is left to its worker, which closes what it opens. The output backend must be
// chosen (PrepareAudioOutput) before, since the worker reads the environment. A second start while one is
// alive is a platform::InvalidOperationException.
class AudioOutputStart {
public:
    AudioOutputStart();
    ~AudioOutputStart();
    AudioOutputStart(const AudioOutputStart&) = delete;
    AudioOutputStart& operator=(const AudioOutputStart&) = delete;
};

} // namespace platform
