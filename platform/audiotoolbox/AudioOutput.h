// Start-up choice of the sound output. OpenAL Soft fails to open a device on a machine without audio
// output; there the null backend is selected before the first OpenAL call, unless the user has configured
// OpenAL Soft. The machine is probed through a value that tests point at a folder of their own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class AudioBackendChoice {
    UserConfigured, // OpenAL Soft's own configuration decides
    SystemOutput,   // the machine has audio output; OpenAL Soft picks it by default
    NullBackend,    // no audio output: the null backend was selected
};

struct AudioOutputProbe {
    // Looks an environment variable up; nullopt when unset.
    std::function<std::optional<std::string>(const std::string&)> environment;
    // Prefixed to the fixed system paths (/dev, /run, /etc); "/" on a real machine.
    std::filesystem::path root = "/";
    // The folder of the running program, where OpenAL Soft also looks for alsoft.conf.
    std::filesystem::path programFolder;
    unsigned userId = 0;

    // This process and machine.
    static AudioOutputProbe Current();
};

// ALSOFT_DRIVERS or ALSOFT_CONF is set, or a configuration file where OpenAL Soft reads one chooses the
// backends (a `drivers` line in its general block; the distribution's stock file chooses none).
bool OpenALSoftIsConfigured(const AudioOutputProbe& probe);

// A playback device (ALSA or OSS) or a sound server (PulseAudio, PipeWire) is there.
bool HasAudioOutput(const AudioOutputProbe& probe);

AudioBackendChoice ChooseAudioBackend(const AudioOutputProbe& probe);

// Call once at start-up, before the first OpenAL call: for NullBackend it sets ALSOFT_DRIVERS=null. Unless
// the user set ALSOFT_LOGLEVEL, it also keeps OpenAL Soft's and ALSA's own lines off standard error
// (ALSOFT_LOGLEVEL=0): a device that cannot be opened is reported once by the platform instead.
AudioBackendChoice PrepareAudioOutput();

} // namespace platform
