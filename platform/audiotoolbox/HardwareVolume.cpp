// The hardware volume: two libpulse connections, one for the reads (the volume watcher's thread) and one
// for the volume keys (a worker started per burst of key presses), each behind its own lock, and the
// simulated value beside them.
#include "platform/audiotoolbox/HardwareVolume.h"

#include "platform/audiotoolbox/SinkVolumeClient.h"
#include "platform/system/Console.h"
#include "platform/system/Thread.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>

namespace platform::HardwareVolume {

namespace {

using Clock = std::chrono::steady_clock;

// Key presses waiting for a server that answers slowly: more would only replay a held key long after it
// was let go.
constexpr std::size_t MaxPendingKeys = 8;

std::atomic<float> simulated{1.0f};
std::atomic<float> simulatedBeforeMute{1.0f};
std::atomic<bool> answered{false};
std::atomic<float> lastRead{1.0f};

// The reads' connection, held by one reader at a time. A reader waits for another only until its own
// deadline (a flag under a plain mutex rather than a timed mutex, whose timed lock ThreadSanitizer does
// not follow).
struct Reader {
    std::mutex lock;
    std::condition_variable freed;
    bool busy = false;
    SinkVolumeClient client;

    bool Take(Clock::time_point deadline) {
        std::unique_lock guard(lock);
        if (!freed.wait_until(guard, deadline, [this] { return !busy; })) {
            return false;
        }
        busy = true;
        return true;
    }
    void Give() {
        {
            std::lock_guard guard(lock);
            busy = false;
        }
        freed.notify_one();
    }
};

struct Keys {
    std::mutex lock;
    std::condition_variable idle;
    std::deque<Key> pending;
    bool running = false;
    SinkVolumeClient client; // the worker's alone, while `running`
};

// Never destroyed: a platform thread may still be inside a read when static objects go at exit.
Reader& TheReader() {
    static Reader* reader = new Reader;
    return *reader;
}

Keys& TheKeys() {
    static Keys* keys = new Keys;
    return *keys;
}

void PressSimulated(Key key) {
    const float volume = simulated.load();
    const float audible = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    switch (key) {
    case Key::Up:
        simulated.store(std::min(1.0f, audible + KeyStep));
        break;
    case Key::Down:
        simulated.store(std::max(0.0f, audible - KeyStep));
        break;
    case Key::Mute:
        if (audible > 0) {
            simulatedBeforeMute.store(audible);
            simulated.store(0);
        } else {
            simulated.store(simulatedBeforeMute.load());
        }
        break;
    }
}

// One key on the sink as it is now. An amplified sink (above 1) is not pulled back to 1 by a key up.
void ApplyToServer(SinkVolumeClient& client, Key key) {
    const auto deadline = Clock::now() + KeyBound;
    const std::optional<SinkVolume> now = client.Read(deadline);
    if (!now) {
        return;
    }
    switch (key) {
    case Key::Up:
        if (now->volume < 1) {
            client.SetVolume(std::min(1.0f, now->volume + KeyStep), deadline);
        }
        if (now->muted) {
            client.SetMuted(false, deadline);
        }
        break;
    case Key::Down:
        client.SetVolume(std::max(0.0f, now->volume - KeyStep), deadline);
        break;
    case Key::Mute:
        client.SetMuted(!now->muted, deadline);
        break;
    }
}

void ApplyPendingKeys() {
    Keys& keys = TheKeys();
    for (;;) {
        Key key;
        {
            std::lock_guard guard(keys.lock);
            if (keys.pending.empty() || Thread::CurrentStopRequested()) {
                keys.pending.clear();
                keys.running = false;
                keys.idle.notify_all();
                return;
            }
            key = keys.pending.front();
            keys.pending.pop_front();
        }
        ApplyToServer(keys.client, key);
    }
}

} // namespace

bool SoundCanReachAServer() {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    std::string_view list = drivers ? drivers : "";
    // OpenAL Soft plays through the first backend of the list that starts; null and wave always start,
    // and play to no one. Entries with '-' only leave a backend out of the rest.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto first = entry.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            continue;
        }
        entry = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
        if (entry.front() == '-') {
            continue;
        }
        return entry != "null" && entry != "wave";
    }
    return true;
}

float Read(bool tryTheServer) {
    if (!tryTheServer) {
        return simulated.load();
    }
    const auto deadline = Clock::now() + ServerBound;
    Reader& reader = TheReader();
    if (reader.Take(deadline)) {
        const std::optional<SinkVolume> sink = reader.client.Read(deadline);
        if (sink) {
            lastRead.store(sink->Audible());
            answered.store(true);
        }
        reader.Give();
        if (sink) {
            return sink->Audible();
        }
    }
    return answered.load() ? lastRead.load() : simulated.load();
}

bool ServerAnswered() {
    return answered.load();
}

void Press(Key key) {
    if (!answered.load()) {
        PressSimulated(key);
        return;
    }
    Keys& keys = TheKeys();
    {
        std::lock_guard guard(keys.lock);
        if (keys.pending.size() >= MaxPendingKeys) {
            return;
        }
        keys.pending.push_back(key);
        if (keys.running) {
            return;
        }
        keys.running = true;
    }
    try {
        Thread worker(ApplyPendingKeys, "the volume keys' worker");
        worker.Start();
    } catch (const std::exception& error) {
        {
            std::lock_guard guard(keys.lock);
            keys.pending.clear();
            keys.running = false;
        }
        keys.idle.notify_all();
        Console::WriteLine(std::string("HardwareVolume: a volume key is lost: ") + error.what());
    }
}

namespace Simulation {

void Set(float volume) {
    simulated.store(volume);
}

float Get() {
    return simulated.load();
}

} // namespace Simulation

void Reset() {
    Keys& keys = TheKeys();
    {
        std::unique_lock guard(keys.lock);
        // Each waiting key takes at most the bound, and a stopped worker ends after the current one.
        keys.idle.wait_for(guard, KeyBound * (MaxPendingKeys + 2), [&] { return !keys.running; });
        if (!keys.running) {
            keys.client.Disconnect();
        }
    }
    Reader& reader = TheReader();
    if (reader.Take(Clock::now() + ServerBound * 2)) {
        reader.client.Disconnect();
        reader.Give();
    }
    simulated.store(1.0f);
    simulatedBeforeMute.store(1.0f);
    lastRead.store(1.0f);
    answered.store(false);
}

} // namespace platform::HardwareVolume
