// A library to preload (LD_PRELOAD) into the toy or a test: every alcOpenDevice takes GADGET_SLOW_OPEN_MS
// milliseconds (400 when unset or not a number) longer, as a sound server across a network answers, then
// opens the device as OpenAL Soft would. Nothing else of OpenAL is touched.
#include <AL/alc.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

std::chrono::milliseconds Delay() {
    const char* text = std::getenv("GADGET_SLOW_OPEN_MS");
    char* end = nullptr;
    const long value = text != nullptr ? std::strtol(text, &end, 10) : -1;
    return std::chrono::milliseconds(end != text && end != nullptr && *end == '\0' && value >= 0 ? value
                                                                                                 : 400);
}

} // namespace

extern "C" __attribute__((visibility("default"))) ALCdevice* alcOpenDevice(const ALCchar* name) {
    using Open = ALCdevice* (*)(const ALCchar*);
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "alcOpenDevice"));
    std::this_thread::sleep_for(Delay());
    return open != nullptr ? open(name) : nullptr;
}
