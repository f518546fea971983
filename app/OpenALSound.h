// One looping sound from a CAF file: an output of its own from the platform (the device the launch started
// for the first sound, a fresh device for later ones, a silent output where no device can be had, or one
// standing in until a device slow to open arrives), one buffer holding the samples and one source playing
// it, with the audio session active while it lives. The variant layers create one on entering, pitch its
// source and dispose it on leaving.
#pragma once

#include "app/CafAudioDescription.h"
#include "engine/support/ResourceName.h"
#include "platform/audiotoolbox/DefaultAudioOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvane {

// The platform's output for one sound (platform::DefaultAudioOutput::Open) and its context, made current
// on the opening thread when opened: the sound's AL calls are made on that thread. A silent output opened
// while OpenAL cannot be called without waiting has no context: nothing is made current and the sound
// keeps no OpenAL objects. Move-only; releasing lets go of the context and hands the device to the
// platform's worker to close, without waiting.
class OpenALContext {
public:
    OpenALContext() = default;
    // Raises a general error when not even a silent output can be had, or its context cannot be made
    // current.
    static OpenALContext OpenDefault();
    // The output that arrived late for a sound, its context made current on this thread; false (and the
    // owner empty) when OpenAL refuses that.
    bool Adopt(platform::DefaultAudioOutput late);
    ~OpenALContext() { Reset(); }
    OpenALContext(const OpenALContext&) = delete;
    OpenALContext& operator=(const OpenALContext&) = delete;
    OpenALContext(OpenALContext&& other) noexcept = default;
    OpenALContext& operator=(OpenALContext&& other) noexcept;

    void Reset();
    ALCdevice* Device() const { return output.Device(); }
    ALCcontext* Context() const { return output.Context(); }
    // A silent output standing in while the real one is still opening.
    bool IsLate() const { return output.IsLate(); }
    // Whether the sound plays: an output that plays nothing for a while stops mixing
    // (platform::DefaultAudioOutput::SetSounding).
    void SetSounding(bool sounding) { output.SetSounding(sounding); }
    // Devices and contexts of this class open in the process, for tests.
    static int OpenCount();

private:
    platform::DefaultAudioOutput output;
};

namespace Detail {
// AL's gen/delete functions, counting the names they hand out and take back.
template <void (*Generate)(ALsizei, ALuint*), void (*Delete)(ALsizei, const ALuint*)> struct CountedALNames {
    static void GenerateNames(ALsizei count, ALuint* names) {
        Generate(count, names);
        for (ALsizei i = 0; i < count; ++i) {
            if (names[i] != 0) {
                ++live;
            }
        }
    }
    static void DeleteNames(ALsizei count, const ALuint* names) {
        Delete(count, names);
        live -= count;
    }
    static inline int live = 0;
};
} // namespace Detail

// A source or buffer name in the current context. Move-only; the moved-from handle is empty (name 0) and
// releases nothing.
template <void (*Generate)(ALsizei, ALuint*), void (*Delete)(ALsizei, const ALuint*)>
class OpenALName
    : public Limelight::Support::ResourceName<Detail::CountedALNames<Generate, Delete>::GenerateNames,
                                              Detail::CountedALNames<Generate, Delete>::DeleteNames> {
    using Counted = Detail::CountedALNames<Generate, Delete>;
    using Base = Limelight::Support::ResourceName<Counted::GenerateNames, Counted::DeleteNames>;

public:
    OpenALName() = default;
    static OpenALName Generated() { return OpenALName(Base::Generate()); }
    // Names of this kind held in the process, for tests.
    static int OpenCount() { return Counted::live; }

private:
    explicit OpenALName(Base&& name) noexcept
        : Base(std::move(name)) {}
};

using OpenALSource = OpenALName<alGenSources, alDeleteSources>;
using OpenALBuffer = OpenALName<alGenBuffers, alDeleteBuffers>;

class OpenALSound {
public:
    // Sets up the audio session and OpenAL, then loads the CAF file at `path` (relative to the working
    // directory, which is the bundle). A failure leaves nothing behind: no OpenAL object stays open and the
    // session is inactive again.
    explicit OpenALSound(const std::string& path);
    ~OpenALSound();
    OpenALSound(const OpenALSound&) = delete;
    OpenALSound& operator=(const OpenALSound&) = delete;

    void SetLooping(bool value);
    void Play();
    void Stop();
    // alSourcef(Source(), AL_PITCH, pitch), kept also for an output that is still opening, which takes it.
    void SetPitch(float pitch);
    // The sound plays on a silent output until its device, still opening, arrives: then, on this thread
    // (the main thread, between its frames) and without waiting, the sound moves to it with the state its
    // source was given meanwhile, and sounds from then on.
    bool WaitsForItsOutput() const { return late.has_value(); }
    // Releases the source and the buffer, lets go of the context and hands the device to the platform's
    // worker to close (the caller does not wait for the sound server), then deactivates the session
    // (raising an audio-session error if that fails). Later calls on the sound do nothing.
    void Dispose();

    // The source name, for reading and setting the source in the current context: 0 while the sound has no
    // OpenAL objects; a new name once a late device has arrived.
    ALuint Source() const { return source.Name(); }
    ALuint Buffer() const { return buffer.Name(); }
    const CafAudioDescription& Description() const { return description; }

private:
    // Keeps the session active until it is deactivated, or until it goes.
    class SessionActivation {
    public:
        SessionActivation() = default;
        ~SessionActivation();
        SessionActivation(const SessionActivation&) = delete;
        SessionActivation& operator=(const SessionActivation&) = delete;
        void Activate();
        void Deactivate();

    private:
        bool active = false;
    };

    void InitAudio();
    void Load(const std::string& path);
    // Waits for the output that was late, which TakeLateOutput then takes.
    void AwaitOutput();
    void TakeLateOutput(platform::DefaultAudioOutput output);

    // What a sound on a late output keeps for the device to come: the samples (OpenAL keeps no copy it
    // gives back) and what was set while no source could hold it.
    struct LateOutput {
        std::vector<std::uint8_t> samples;
        ALenum format = 0;
        ALsizei frequency = 0;
        ALint state = AL_INITIAL; // as the source's AL_SOURCE_STATE
        float pitch = 1.0f;
    };
    // Stops the wait for a late output, if any.
    class LateWait {
    public:
        LateWait() = default;
        ~LateWait() { Cancel(); }
        LateWait(const LateWait&) = delete;
        LateWait& operator=(const LateWait&) = delete;
        void Start(std::uint64_t value) { ticket = value; }
        void Cancel();

    private:
        std::uint64_t ticket = 0;
    };

    // Declared in the order of set-up; members go in reverse, which is the order of disposal.
    SessionActivation session;
    OpenALContext context;
    CafAudioDescription description;
    OpenALBuffer buffer;
    OpenALSource source;
    bool looping = false;
    std::optional<LateOutput> late;
    // Last, so that it goes first: no late output reaches a sound being torn down.
    LateWait lateWait;
};

} // namespace kelvane
