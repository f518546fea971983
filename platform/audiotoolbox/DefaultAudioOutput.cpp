// The output's owner: opening the real device or the silent one, closing in the order OpenAL needs, and
// the lock-free list of open real devices that an abrupt end of the process closes.
#include "platform/audiotoolbox/DefaultAudioOutput.h"

#include "platform/audiotoolbox/AudioOutputOpener.h"

#include <AL/alext.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

namespace platform {

namespace {

// Atomics only, so that CloseOpenAudioOutputs can run inside a signal-like handler while a worker is
// anywhere; trivially destructible, so nothing here goes away before the last worker. A device beyond the
// list's room is still owned and closed as usual, only not by CloseOpenAudioOutputs.
std::array<std::atomic<ALCdevice*>, 32> openDevices{};

// Opens of a real device under way, from the call that opens it until it is listed or has failed.
std::atomic<int> devicesSettingUp{0};

std::atomic<bool> libraryStarted{false};

// The application is in the background: every listed device is paused.
std::atomic<bool> outputsPaused{false};

std::atomic<void (*)()> deviceOpenedHook{nullptr};
std::atomic<void (*)()> setUpWaitHook{nullptr};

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
    for (auto& entry : openDevices) {
        ALCdevice* empty = nullptr;
        if (entry.compare_exchange_strong(empty, device)) {
            return true;
        }
    }
    return false;
}

// False when CloseOpenAudioOutputs has closed the device already.
bool Unlist(ALCdevice* device) {
    for (auto& entry : openDevices) {
        ALCdevice* expected = device;
        if (entry.compare_exchange_strong(expected, nullptr)) {
            return true;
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
    , listed(std::exchange(other.listed, false)) {}

DefaultAudioOutput& DefaultAudioOutput::operator=(DefaultAudioOutput&& other) noexcept {
    if (this != &other) {
        Close();
        device = std::exchange(other.device, nullptr);
        context = std::exchange(other.context, nullptr);
        failure = std::exchange(other.failure, Failure::None);
        alcError = std::exchange(other.alcError, ALC_NO_ERROR);
        silent = std::exchange(other.silent, false);
        listed = std::exchange(other.listed, false);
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
        // Listed first, then the flag read: a pause that began meanwhile either finds it in the list or
        // is seen here.
        if (outputsPaused.load()) {
            Pause(output.device, true);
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

void DefaultAudioOutput::Close() noexcept {
    if (listed && !Unlist(device)) {
        // Closed, with its context, by CloseOpenAudioOutputs.
        device = nullptr;
        context = nullptr;
    }
    listed = false;
    if (context != nullptr) {
        if (alcGetCurrentContext() == context) {
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(std::exchange(context, nullptr));
    }
    if (device != nullptr) {
        alcCloseDevice(std::exchange(device, nullptr));
    }
}

namespace {

void CloseListedDevices() noexcept {
    for (auto& entry : openDevices) {
        // Closing a device releases the contexts still on it, the current one included.
        if (ALCdevice* device = entry.exchange(nullptr)) {
            alcCloseDevice(device);
        }
    }
}

} // namespace

void CloseOpenAudioOutputs(std::chrono::milliseconds setUpWait) noexcept {
    CloseListedDevices();
    if (devicesSettingUp.load() == 0) {
        return;
    }
    if (auto hook = setUpWaitHook.load()) {
        hook();
    }
    // A device being set up is whole within milliseconds unless its backend is stuck; a short sleep per
    // look, since this may run where no lock or condition can be waited on.
    const auto deadline = std::chrono::steady_clock::now() + setUpWait;
    while (devicesSettingUp.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CloseListedDevices();
}

void SetAudioOutputsPaused(bool paused) noexcept {
    if (outputsPaused.exchange(paused) == paused) {
        return;
    }
    for (auto& entry : openDevices) {
        if (ALCdevice* device = entry.load()) {
            Pause(device, paused);
        }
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

std::size_t OpenAudioOutputDevices() {
    std::size_t open = 0;
    for (const auto& entry : openDevices) {
        open += entry.load() != nullptr ? 1 : 0;
    }
    return open;
}

} // namespace platform
