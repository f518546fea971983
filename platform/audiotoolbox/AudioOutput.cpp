// Probing for audio output and for a user's OpenAL Soft configuration. Errors while probing (a folder that
// cannot be listed, a file that cannot be read) count as "nothing there".
#include "platform/audiotoolbox/AudioOutput.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

// A fixed absolute system path below the probe's root.
fs::path SystemPath(const AudioOutputProbe& probe, const std::string& absolute) {
    return probe.root / fs::path(absolute).relative_path();
}

std::optional<std::string> NonEmpty(const AudioOutputProbe& probe, const std::string& name) {
    auto value = probe.environment(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// OpenAL Soft's format: "[block]" lines, "key = value" lines, '#' comments; keys before any block belong to
// the general block.
bool ChoosesDrivers(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    bool general = true;
    while (std::getline(in, line)) {
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            std::string block = Trim(line.substr(1, line.find(']') - 1));
            std::transform(block.begin(), block.end(), block.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            general = block == "general";
        } else if (general && Trim(line.substr(0, line.find('='))) == "drivers") {
            return true;
        }
    }
    return false;
}

// Every place OpenAL Soft 1.19 reads a configuration file from, but ALSOFT_CONF.
std::vector<fs::path> ConfigFiles(const AudioOutputProbe& probe) {
    std::vector<fs::path> files{SystemPath(probe, "/etc/openal/alsoft.conf")};
    std::string dirs = NonEmpty(probe, "XDG_CONFIG_DIRS").value_or(SystemPath(probe, "/etc/xdg").string());
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start) {
            files.push_back(fs::path(dirs.substr(start, end - start)) / "alsoft.conf");
        }
        start = end + 1;
    }
    const auto home = NonEmpty(probe, "HOME");
    if (home) {
        files.push_back(fs::path(*home) / ".alsoftrc");
    }
    if (const auto configHome = NonEmpty(probe, "XDG_CONFIG_HOME")) {
        files.push_back(fs::path(*configHome) / "alsoft.conf");
    } else if (home) {
        files.push_back(fs::path(*home) / ".config" / "alsoft.conf");
    }
    if (!probe.programFolder.empty()) {
        files.push_back(probe.programFolder / "alsoft.conf");
    }
    return files;
}

bool HasPlaybackDevice(const AudioOutputProbe& probe) {
    // ALSA names its playback PCMs pcmC<card>D<device>p.
    std::error_code error;
    for (fs::directory_iterator it(SystemPath(probe, "/dev/snd"), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("pcm") && name.ends_with("p")) {
            return true;
        }
    }
    return Exists(SystemPath(probe, "/dev/dsp")) || Exists(SystemPath(probe, "/dev/dsp0"));
}

bool HasSoundServer(const AudioOutputProbe& probe) {
    if (NonEmpty(probe, "PULSE_SERVER") || NonEmpty(probe, "PIPEWIRE_REMOTE")) {
        return true;
    }
    std::vector<fs::path> runtimeFolders{SystemPath(probe, "/run/user/" + std::to_string(probe.userId))};
    if (const auto runtime = NonEmpty(probe, "XDG_RUNTIME_DIR")) {
        runtimeFolders.insert(runtimeFolders.begin(), fs::path(*runtime));
    }
    std::vector<fs::path> sockets{SystemPath(probe, "/run/pulse/native"),
                                  SystemPath(probe, "/var/run/pulse/native")};
    if (const auto pulseRuntime = NonEmpty(probe, "PULSE_RUNTIME_PATH")) {
        sockets.push_back(fs::path(*pulseRuntime) / "native");
    }
    for (const fs::path& folder : runtimeFolders) {
        sockets.push_back(folder / "pulse" / "native");
        sockets.push_back(folder / "pipewire-0");
    }
    return std::any_of(sockets.begin(), sockets.end(), Exists);
}

void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft and ALSA write lines of their own to standard error when a device fails to open; the
// platform says that once in its own words (AudioOutputOpener), so theirs stay off unless the user asked
// for OpenAL Soft's log. ALSA's handler is replaced only where ALSA is already in the process (OpenAL Soft
// links it here), so that nothing new is loaded for it.
void QuietSoundLibraries() {
    if (std::getenv("ALSOFT_LOGLEVEL") != nullptr) {
        return;
    }
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        if (void* set = dlsym(alsa, "snd_lib_error_set_handler")) {
            reinterpret_cast<int (*)(Handler)>(set)(DiscardAlsaMessage);
        }
        dlclose(alsa);
    }
}

} // namespace

AudioOutputProbe AudioOutputProbe::Current() {
    AudioOutputProbe probe;
    probe.environment = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        probe.programFolder = program.parent_path();
    }
    probe.userId = static_cast<unsigned>(getuid());
    return probe;
}

bool OpenALSoftIsConfigured(const AudioOutputProbe& probe) {
    if (probe.environment("ALSOFT_DRIVERS") || probe.environment("ALSOFT_CONF")) {
        return true;
    }
    const auto files = ConfigFiles(probe);
    return std::any_of(files.begin(), files.end(), ChoosesDrivers);
}

bool HasAudioOutput(const AudioOutputProbe& probe) {
    return HasPlaybackDevice(probe) || HasSoundServer(probe);
}

AudioBackendChoice ChooseAudioBackend(const AudioOutputProbe& probe) {
    if (OpenALSoftIsConfigured(probe)) {
        return AudioBackendChoice::UserConfigured;
    }
    return HasAudioOutput(probe) ? AudioBackendChoice::SystemOutput : AudioBackendChoice::NullBackend;
}

AudioBackendChoice PrepareAudioOutput() {
    const AudioBackendChoice choice = ChooseAudioBackend(AudioOutputProbe::Current());
    if (choice == AudioBackendChoice::NullBackend) {
        setenv("ALSOFT_DRIVERS", "null", 1);
    }
    QuietSoundLibraries();
    return choice;
}

} // namespace platform
