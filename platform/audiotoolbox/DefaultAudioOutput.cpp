// The output's owner: opening the real device or the silent one, handing it to the device worker to close,
// the lock-free list of open real devices that the background pauses and an abrupt end of the process
// closes.
#include "platform/audiotoolbox/DefaultAudioOutput.h"

#include "platform/audiotoolbox/AudioDeviceWork.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

#include <AL/alext.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

namespace platform {

namespace {

// Atomics only, so that CloseOpenAudioOutputs can run inside a signal-like handler while a worker is
// anywhere; trivially destructible, so nothing here goes away before the last worker. A device beyond the
// list's room is still owned and closed as usual, only not by CloseOpenAudioOutputs. Each entry holds the
// device's address with its lowest bit set while the device worker has it paused, and the next one while
// its sound has been idle long enough to pause it (OpenAL Soft allocates devices aligned, so those bits are
// free); 0 is an empty entry.
std::array<std::atomic<std::uintptr_t>, 32> openDevices{};
constexpr std::uintptr_t PausedBit = 1;
constexpr std::uintptr_t IdleBit = 2;

ALCdevice* DeviceOf(std::uintptr_t entry) {
    return reinterpret_cast<ALCdevice*>(entry & ~(PausedBit | IdleBit));
}

// Opens of a real device under way, from the call that opens it until it is listed or has failed.
std::atomic<int> devicesSettingUp{0};

std::atomic<bool> libraryStarted{false};

// The application is in the background: the device worker pauses every listed device.
std::atomic<bool> outputsPaused{false};

std::atomic<void (*)()> deviceOpenedHook{nullptr};
std::atomic<void (*)()> setUpWaitHook{nullptr};
std::atomic<void (*)()> deviceListedHook{nullptr};
std::atomic<void (*)()> listedClosedHook{nullptr};

// An ALC error code by its name, with OpenAL's own words for it.
std::string AlcErrorText(ALCenum error) {
    static constexpr std::pair<ALCenum, const char*> Names[] = {{ALC_NO_ERROR, "ALC_NO_ERROR"},
                                                                {ALC_INVALID_DEVICE, "ALC_INVALID_DEVICE"},
                                                                {ALC_INVALID_CONTEXT, "ALC_INVALID_CONTEXT"},
                                                                {ALC_INVALID_ENUM, "ALC_INVALID_ENUM"},
                                                                {ALC_INVALID_VALUE, "ALC_INVALID_VALUE"},
                                                                {ALC_OUT_OF_MEMORY, "ALC_OUT_OF_MEMORY"}};
    std::string text = "ALC error " + std::to_string(error);
    for (const auto& [code, name] : Names) {
        if (code == error) {
            text = name;
        }
    }
    const ALCchar* words = alcGetString(nullptr, error);
    if (words != nullptr && *words != '\0') {
        text += std::string(", ") + words;
    }
    return text;
}

bool List(ALCdevice* device) {
    // An address whose low bits are taken, which OpenAL Soft never gives, goes unlisted rather than marked.
    if ((reinterpret_cast<std::uintptr_t>(device) & (PausedBit | IdleBit)) != 0) {
        return false;
    }
    for (auto& entry : openDevices) {
        std::uintptr_t empty = 0;
        if (entry.compare_exchange_strong(empty, reinterpret_cast<std::uintptr_t>(device))) {
            return true;
        }
    }
    return false;
}

// False when CloseOpenAudioOutputs has closed the device already.
bool Unlist(ALCdevice* device) {
    for (auto& entry : openDevices) {
        std::uintptr_t value = entry.load();
        while (value != 0 && DeviceOf(value) == device) {
            if (entry.compare_exchange_weak(value, 0)) {
                return true;
            }
        }
    }
    return false;
}

// OpenAL Soft's wave writer, which records to a file: once paused it writes on over the file's start, so
// its recording is kept running instead.
bool IsWaveWriter(ALCdevice* device) {
    // The device's own name; its plain specifier is the library's for a default device.
    const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    return name != nullptr && std::string_view(name) == "Wave File Writer";
}

// Stops or starts the device's mixing; nothing where OpenAL cannot pause the device well.
void Pause(ALCdevice* device, bool paused) {
    if (!alcIsExtensionPresent(device, "ALC_SOFT_pause_device") || IsWaveWriter(device)) {
        return;
    }
    const char* name = paused ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
    if (auto call = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, name))) {
        call(device);
    }
}

// On the device worker: every listed device brought to the pause state as it is now, paused in the
// background or while idle. The state reached is marked in the device's entry; an idle mark changed
// meanwhile stays (its change posted a job of its own), and an entry unlisted meanwhile is left alone.
void FollowPauseState() {
    const bool background = outputsPaused.load();
    for (auto& entry : openDevices) {
        std::uintptr_t value = entry.load();
        const bool wanted = background || (value & IdleBit) != 0;
        if (value == 0 || ((value & PausedBit) != 0) == wanted) {
            continue;
        }
        ALCdevice* const device = DeviceOf(value);
        Pause(device, wanted);
        while (DeviceOf(value) == device &&
               !entry.compare_exchange_weak(value, wanted ? value | PausedBit : value & ~PausedBit)) {
        }
    }
}

// Marks the listed device idle or not and has the worker follow; false where it is not listed (closed by
// CloseOpenAudioOutputs) or already so marked.
bool MarkIdle(ALCdevice* device, bool idle) noexcept {
    for (auto& entry : openDevices) {
        std::uintptr_t value = entry.load();
        while (value != 0 && DeviceOf(value) == device) {
            if (((value & IdleBit) != 0) == idle) {
                return false;
            }
            if (entry.compare_exchange_weak(value, idle ? value | IdleBit : value & ~IdleBit)) {
                try {
                    AudioDeviceWork::Post(FollowPauseState);
                } catch (...) {
                    // No memory for the job: the device stays as it is.
                }
                return true;
            }
        }
    }
    return false;
}

// Makes no context current on the calling thread where `only` is (any, for null). Letting go of a
// thread's context takes none of OpenAL Soft's locks; a context still held by a thread keeps its device
// from being freed by its close, and a recording backend finishes its file only then.
void LetGoOfThreadContext(ALCcontext* only) noexcept {
    static const auto getThreadContext =
        reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
    static const auto setThreadContext =
        reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    if (getThreadContext == nullptr || setThreadContext == nullptr) {
        return;
    }
    ALCcontext* const current = getThreadContext();
    if (current != nullptr && (only == nullptr || current == only)) {
        setThreadContext(nullptr);
    }
}

// The device's close, on the device worker, releases the contexts still on it. No context is destroyed
// first: OpenAL Soft holds its process-wide list lock while it destroys a device's last context and stops
// the backend, which a stuck server never lets finish, and every ALC call of every thread would wait on it;
// the close stops the backend outside that lock.
void CloseOnWorker(ALCdevice* device) noexcept {
    try {
        AudioDeviceWork::Post([device] { alcCloseDevice(device); });
    } catch (...) {
        // No memory for the job: the device stays open until the process ends.
    }
}

} // namespace

DefaultAudioOutput::~DefaultAudioOutput() {
    Close();
}

DefaultAudioOutput::DefaultAudioOutput(DefaultAudioOutput&& other) noexcept
    : device(std::exchange(other.device, nullptr))
    , context(std::exchange(other.context, nullptr))
    , failure(std::exchange(other.failure, Failure::None))
    , alcError(std::exchange(other.alcError, ALC_NO_ERROR))
    , silent(std::exchange(other.silent, false))
    , late(std::exchange(other.late, false))
    , listed(std::exchange(other.listed, false))
    , idleTimer(std::move(other.idleTimer)) {}

DefaultAudioOutput& DefaultAudioOutput::operator=(DefaultAudioOutput&& other) noexcept {
    if (this != &other) {
        Close();
        device = std::exchange(other.device, nullptr);
        context = std::exchange(other.context, nullptr);
        failure = std::exchange(other.failure, Failure::None);
        alcError = std::exchange(other.alcError, ALC_NO_ERROR);
        silent = std::exchange(other.silent, false);
        late = std::exchange(other.late, false);
        listed = std::exchange(other.listed, false);
        idleTimer = std::move(other.idleTimer);
    }
    return *this;
}

DefaultAudioOutput DefaultAudioOutput::Open() {
    return AudioOutputOpener::Take();
}

bool DefaultAudioOutput::LibraryStarted() {
    return libraryStarted.load();
}

DefaultAudioOutput DefaultAudioOutput::OpenDevice() {
    struct SettingUp {
        SettingUp() { ++devicesSettingUp; }
        ~SettingUp() { --devicesSettingUp; }
        SettingUp(const SettingUp&) = delete;
        SettingUp& operator=(const SettingUp&) = delete;
    } settingUp;
    DefaultAudioOutput output;
    output.device = alcOpenDevice(nullptr);
    libraryStarted = true;
    if (auto hook = deviceOpenedHook.load(); hook != nullptr && output.device != nullptr) {
        hook();
    }
    const ALCint attributes[] = {ALC_SYNC, ALC_FALSE, 0};
    output.CreateContext(attributes);
    // Listed only once it is whole: an abrupt end waits for the set-up rather than pull the device from
    // under it.
    if (output.context != nullptr) {
        output.listed = List(output.device);
        if (auto hook = deviceListedHook.load()) {
            hook();
        }
        // Listed first, then the flag read: a pause that began meanwhile either finds it in the list or
        // is seen here. The device worker pauses it, reading the flag again when it does, so that a return
        // to the foreground meanwhile is not undone.
        if (output.listed && outputsPaused.load()) {
            try {
                AudioDeviceWork::Post(FollowPauseState);
            } catch (...) {
                // No memory for the job: the device plays on in the background.
            }
        }
    }
    return output;
}

std::string DefaultAudioOutput::FailureText() const {
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::Device:
        return "alcOpenDevice gave no device: " + AlcErrorText(alcError);
    case Failure::Context:
        return "alcCreateContext failed on the opened device: " + AlcErrorText(alcError);
    }
    return {};
}

DefaultAudioOutput DefaultAudioOutput::OpenSilent() {
    DefaultAudioOutput output;
    output.silent = true;
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    output.device = openLoopback ? openLoopback(nullptr) : nullptr;
    libraryStarted = true;
    // A loopback context must name its format; nothing is ever rendered in it.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 44100,
                                 0};
    output.CreateContext(attributes);
    return output;
}

void DefaultAudioOutput::CreateContext(const ALCint* attributes) {
    if (device == nullptr) {
        alcError = alcGetError(nullptr);
        failure = Failure::Device;
        return;
    }
    context = alcCreateContext(device, attributes);
    if (context == nullptr) {
        alcError = alcGetError(device);
        Close();
        failure = Failure::Context;
    }
}

DefaultAudioOutput DefaultAudioOutput::Unavailable() {
    DefaultAudioOutput output;
    output.silent = true;
    return output;
}

bool DefaultAudioOutput::MakeCurrentOnThisThread() const {
    static const auto setThreadContext =
        reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    return context != nullptr && setThreadContext != nullptr && setThreadContext(context) == ALC_TRUE;
}

void DefaultAudioOutput::StopIdleCount() noexcept {
    if (idleTimer) {
        std::exchange(idleTimer, nullptr)->Invalidate();
    }
}

void DefaultAudioOutput::SetSounding(bool sounding) {
    if (!listed) {
        return;
    }
    if (sounding) {
        StopIdleCount();
        MarkIdle(device, false);
        return;
    }
    if (idleTimer) {
        return;
    }
    // The timer names the device, not this owner, which may move; the owner invalidates it on closing.
    idleTimer = NSTimer::TimerWithTimeInterval(
        IdleMixingSeconds, [device = device](NSTimer&) { MarkIdle(device, true); }, false);
    NSRunLoop::MainRunLoop()->AddTimer(idleTimer, NSDefaultRunLoopMode);
}

void DefaultAudioOutput::Close() noexcept {
    StopIdleCount();
    if (listed && !Unlist(device)) {
        // Closed, with its context, by CloseOpenAudioOutputs.
        device = nullptr;
        context = nullptr;
    }
    listed = false;
    if (context != nullptr) {
        LetGoOfThreadContext(context);
        if (alcGetCurrentContext() == context) {
            alcMakeContextCurrent(nullptr);
        }
        context = nullptr;
    }
    if (device != nullptr) {
        CloseOnWorker(std::exchange(device, nullptr));
    }
}

namespace {

void CloseListedDevices() noexcept {
    for (auto& entry : openDevices) {
        // Closing a device releases the contexts still on it, the current one included.
        if (const std::uintptr_t value = entry.exchange(0)) {
            alcCloseDevice(DeviceOf(value));
        }
    }
}

// The abrupt end's closes, on a worker of their own: the count of set-ups is read before the listed devices
// are closed, so that a device listed, and its set-up ended, while they close is seen and closed too.
void CloseAtEnd(std::chrono::steady_clock::time_point deadline) noexcept {
    const bool settingUp = devicesSettingUp.load() > 0;
    CloseListedDevices();
    if (auto hook = listedClosedHook.load()) {
        hook();
    }
    if (!settingUp) {
        return;
    }
    if (auto hook = setUpWaitHook.load()) {
        hook();
    }
    // A device being set up is whole within milliseconds unless its backend is stuck.
    while (devicesSettingUp.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CloseListedDevices();
}

} // namespace

void CloseOpenAudioOutputs(std::chrono::milliseconds setUpWait) noexcept {
    const auto deadline = std::chrono::steady_clock::now() + setUpWait;
    // The caller is the thread the sounds play on: its own hold on their context goes first.
    LetGoOfThreadContext(nullptr);
    // Shared with the worker, which may outlive this call.
    struct Done {
        std::atomic<bool> value{false};
    };
    std::shared_ptr<Done> done;
    try {
        done = std::make_shared<Done>();
        std::thread([done, deadline] {
            CloseAtEnd(deadline);
            done->value = true;
        }).detach();
    } catch (...) {
        // No thread or no memory: the closes run here, as long as they take.
        CloseAtEnd(deadline);
        return;
    }
    // A short sleep per look: the caller may be where no lock or condition can be waited on.
    while (!done->value.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SetAudioOutputsPaused(bool paused) noexcept {
    if (outputsPaused.exchange(paused) == paused) {
        return;
    }
    try {
        AudioDeviceWork::Post(FollowPauseState);
    } catch (...) {
        // No memory for the job: the devices stay as they are.
    }
}

bool AudioOutputsPaused() {
    return outputsPaused.load();
}

void SetDeviceOpenedHookForTests(void (*hook)()) {
    deviceOpenedHook = hook;
}

void SetSetUpWaitHookForTests(void (*hook)()) {
    setUpWaitHook = hook;
}

void SetDeviceListedHookForTests(void (*hook)()) {
    deviceListedHook = hook;
}

void SetListedClosedHookForTests(void (*hook)()) {
    listedClosedHook = hook;
}

std::size_t OpenAudioOutputDevices() {
    std::size_t open = 0;
    for (const auto& entry : openDevices) {
        open += entry.load() != 0 ? 1 : 0;
    }
    return open;
}

} // namespace platform
