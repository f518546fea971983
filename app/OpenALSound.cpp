// Set-up, loading, playback and disposal of a sound. The CAF file is read whole into memory and walked
// by ReadCafFile before any sample reaches OpenAL.
#include "app/OpenALSound.h"

#include "app/CafFile.h"

#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/foundation/BundleFile.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kelvane {

namespace {

int& OpenContexts() {
    static int open = 0;
    return open;
}

// The session is initialised once per process, by the first sound.
bool sessionInitialised = false;

std::string ALErrorName(ALenum error) {
    switch (error) {
    case AL_NO_ERROR:
        return "AL_NO_ERROR";
    case AL_INVALID_NAME:
        return "AL_INVALID_NAME";
    case AL_INVALID_ENUM:
        return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE:
        return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION:
        return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY:
        return "AL_OUT_OF_MEMORY";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(error));
        return text;
    }
    }
}

void ReportALError(const char* prefix) {
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        platform::Console::WriteLine(prefix + ALErrorName(error));
    }
}

void Check(platform::OSStatus status, const char* call) {
    if (status != platform::kAudioSessionNoError) {
        throw platform::AudioSessionException(
            std::string("OpenALSound: ") + call + " failed with status " + std::to_string(status), status);
    }
}

// The bundle's sound is under 200 KB; 4 MB is twenty times that, over twenty seconds of 16-bit stereo
// at 44.1 kHz, and the whole file is held in memory while it is walked.
constexpr platform::BundleFileReader SoundFiles{"OpenALSound:", 4 * 1024 * 1024};

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    return platform::ReadBundleFile(path, SoundFiles);
}

// The sample rate as a whole frequency, truncated toward zero; out-of-range rates saturate rather than
// overflow, and OpenAL then refuses them.
ALsizei Frequency(double sampleRate) {
    if (std::isnan(sampleRate)) {
        return 0;
    }
    const double limit = std::numeric_limits<ALsizei>::max();
    return static_cast<ALsizei>(std::clamp(std::trunc(sampleRate), -limit - 1, limit));
}

void SetHardwareStorageWhereOffered(ALuint bufferName) {
    if (!alIsExtensionPresent("EAX-RAM")) {
        return;
    }
    using SetBufferMode = ALboolean (*)(ALsizei, ALuint*, ALint);
    const ALenum enums[] = {alGetEnumValue("AL_EAX_RAM_SIZE"), alGetEnumValue("AL_EAX_RAM_FREE"),
                            alGetEnumValue("AL_STORAGE_AUTOMATIC"), alGetEnumValue("AL_STORAGE_HARDWARE"),
                            alGetEnumValue("AL_STORAGE_ACCESSIBLE")};
    void* setMode = alGetProcAddress("EAXSetBufferMode");
    void* getMode = alGetProcAddress("EAXGetBufferMode");
    if (std::find(std::begin(enums), std::end(enums), 0) != std::end(enums) || !setMode || !getMode) {
        return;
    }
    reinterpret_cast<SetBufferMode>(setMode)(1, &bufferName, enums[3]);
}

} // namespace

OpenALContext OpenALContext::OpenDefault() {
    OpenALContext owner;
    owner.output = platform::DefaultAudioOutput::Open();
    if (owner.output.Error() != platform::DefaultAudioOutput::Failure::None) {
        throw platform::Exception("OpenALSound: no OpenAL output can be opened, not even a silent one");
    }
    if (owner.Context() == nullptr) {
        return owner;
    }
    ++OpenContexts();
    // Current on this thread only: the AL calls of the sound then never wait on a device of another
    // thread's (a stuck sound server holds OpenAL Soft's shared locks while it stops one).
    if (!owner.output.MakeCurrentOnThisThread()) {
        throw platform::Exception("OpenALSound: the OpenAL context cannot be made current");
    }
    return owner;
}

bool OpenALContext::Adopt(platform::DefaultAudioOutput late) {
    Reset();
    if (late.Context() == nullptr) {
        return false;
    }
    output = std::move(late);
    ++OpenContexts();
    if (!output.MakeCurrentOnThisThread()) {
        Reset();
        return false;
    }
    return true;
}

OpenALContext& OpenALContext::operator=(OpenALContext&& other) noexcept {
    if (this != &other) {
        Reset();
        output = std::move(other.output);
    }
    return *this;
}

void OpenALContext::Reset() {
    if (output.Device() != nullptr) {
        output = platform::DefaultAudioOutput();
        --OpenContexts();
    }
}

int OpenALContext::OpenCount() {
    return OpenContexts();
}

OpenALSound::SessionActivation::~SessionActivation() {
    if (active) {
        platform::AudioSessionSetActive(false);
    }
}

void OpenALSound::SessionActivation::Activate() {
    Check(platform::AudioSessionSetActive(true), "AudioSessionSetActive(true)");
    active = true;
}

void OpenALSound::SessionActivation::Deactivate() {
    if (std::exchange(active, false)) {
        Check(platform::AudioSessionSetActive(false), "AudioSessionSetActive(false)");
    }
}

// Whatever the set-up or the load raises leaves here; the members made so far are released in the reverse
// order of their declaration, which is the order of disposal.
OpenALSound::OpenALSound(const std::string& path) {
    InitAudio();
    Load(path);
    context.SetSounding(false);
    if (late) {
        AwaitOutput();
    }
}

OpenALSound::~OpenALSound() = default;

void OpenALSound::InitAudio() {
    if (!sessionInitialised) {
        Check(platform::AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr), "AudioSessionInitialize");
        sessionInitialised = true;
    }
    const platform::UInt32 category = platform::kAudioSessionCategory_MediaPlayback;
    Check(platform::AudioSessionSetProperty(platform::kAudioSessionProperty_AudioCategory, sizeof category,
                                            &category),
          "AudioSessionSetProperty(kAudioSessionProperty_AudioCategory)");
    session.Activate();

    context = OpenALContext::OpenDefault();
    if (context.Context() == nullptr) {
        return;
    }
    ReportALError("OpenALSound: OpenAL error after setting up the context: ");

    source = OpenALSource::Generated();
    buffer = OpenALBuffer::Generated();
    ReportALError("OpenALSound: OpenAL error after generating the source and buffer: ");
}

void OpenALSound::Load(const std::string& path) {
    if (context.Context() != nullptr) {
        SetHardwareStorageWhereOffered(buffer.Name());
    }

    const std::vector<std::uint8_t> file = ReadWholeFile(path);
    const CafContents contents = ReadCafFile(file, path);
    description = contents.description;
    const std::span<const std::uint8_t> samples = contents.samples;
    if (context.IsLate()) {
        late = LateOutput{};
        late->samples.assign(samples.begin(), samples.end());
        late->format = description.ALFormat();
        late->frequency = Frequency(description.sampleRate);
    }
    if (context.Context() == nullptr) {
        return;
    }

    // No sample bytes reach OpenAL as no data at all.
    alBufferData(buffer.Name(), description.ALFormat(), samples.empty() ? nullptr : samples.data(),
                 static_cast<ALsizei>(samples.size()), Frequency(description.sampleRate));
    ReportALError("OpenALSound: OpenAL error after uploading the samples: ");
    alSourcei(source.Name(), AL_BUFFER, static_cast<ALint>(buffer.Name()));
}

void OpenALSound::LateWait::Cancel() {
    platform::AudioOutputOpener::CancelLate(std::exchange(ticket, 0));
}

void OpenALSound::AwaitOutput() {
    // The sound lives on the main thread, where the hand-over runs too: it cannot come while the sound
    // goes, whose wait ends first.
    lateWait.Start(platform::AudioOutputOpener::AwaitLate(
        [this](platform::DefaultAudioOutput output) { TakeLateOutput(std::move(output)); },
        [](std::function<void()> work) { platform::PerformOnMainThread(std::move(work), false); }));
}

void OpenALSound::TakeLateOutput(platform::DefaultAudioOutput output) {
    lateWait.Start(0);
    if (!late) {
        return;
    }
    const LateOutput kept = std::move(*std::exchange(late, std::nullopt));
    if (output.Device() == nullptr) {
        // The open failed, which the platform has said: silent for good.
        return;
    }
    // What the silent source was given, where there is one; else what was kept.
    float pitch = kept.pitch;
    float gain = 1.0f;
    ALint state = kept.state;
    if (source.Name() != 0) {
        alGetSourcef(source.Name(), AL_PITCH, &pitch);
        alGetSourcef(source.Name(), AL_GAIN, &gain);
        alGetSourcei(source.Name(), AL_SOURCE_STATE, &state);
    }
    source.Reset();
    buffer.Reset();
    if (!context.Adopt(std::move(output))) {
        platform::Console::WriteLine("OpenALSound: the OpenAL context of the output that opened late cannot "
                                     "be made current; running without sound");
        return;
    }
    source = OpenALSource::Generated();
    buffer = OpenALBuffer::Generated();
    ReportALError("OpenALSound: OpenAL error after generating the source and buffer: ");
    SetHardwareStorageWhereOffered(buffer.Name());
    alBufferData(buffer.Name(), kept.format, kept.samples.empty() ? nullptr : kept.samples.data(),
                 static_cast<ALsizei>(kept.samples.size()), kept.frequency);
    ReportALError("OpenALSound: OpenAL error after uploading the samples: ");
    alSourcei(source.Name(), AL_BUFFER, static_cast<ALint>(buffer.Name()));
    SetLooping(looping);
    alSourcef(source.Name(), AL_PITCH, pitch);
    alSourcef(source.Name(), AL_GAIN, gain);
    // A silent source never ends on its own: one that plays was left playing. One that does not is left
    // as a new source is, rather than started and stopped on a device that is heard.
    if (state == AL_PLAYING) {
        alSourcePlay(source.Name());
    }
    context.SetSounding(state == AL_PLAYING);
}

void OpenALSound::SetLooping(bool value) {
    looping = value;
    if (source.Name() != 0) {
        alSourcei(source.Name(), AL_LOOPING, value ? AL_TRUE : AL_FALSE);
    }
}

void OpenALSound::Play() {
    if (late) {
        late->state = AL_PLAYING;
    }
    if (source.Name() != 0) {
        context.SetSounding(true);
        alSourcePlay(source.Name());
    }
}

void OpenALSound::Stop() {
    if (late) {
        late->state = AL_STOPPED;
    }
    if (source.Name() != 0) {
        alSourceStop(source.Name());
        context.SetSounding(false);
    }
}

void OpenALSound::SetPitch(float pitch) {
    if (late) {
        late->pitch = pitch;
    }
    if (source.Name() != 0) {
        alSourcef(source.Name(), AL_PITCH, pitch);
    }
}

void OpenALSound::Dispose() {
    // A device still opening is not waited for: it goes to the next sound, or closes with the run.
    lateWait.Cancel();
    late.reset();
    // Deleting the source stops it and lets go of the buffer, so the buffer can go next.
    source.Reset();
    buffer.Reset();
    context.Reset();
    session.Deactivate();
}

} // namespace kelvane
