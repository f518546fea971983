// A libpulse client of the sound server's default sink: reads its volume and mute, sets them. One object
// is used by one thread at a time; every call runs libpulse's own main loop on the calling thread until
// the server has answered or the call's deadline has passed, so that a server that answers slowly, never
// answers or goes away costs the caller no more than the bound it gave. The connection is made at the
// first call, kept while the server keeps it, and made again at the next call after a loss. It never
// starts a server.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace platform {

struct SinkVolume {
    // The loudest channel's volume, PA_VOLUME_NORM being 1.0 (above 1 where the server amplifies).
    float volume = 0;
    bool muted = false;
    // What a listener gets: 0 while muted.
    float Audible() const { return muted ? 0.0f : volume; }
};

class SinkVolumeClient {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    SinkVolumeClient();
    ~SinkVolumeClient();
    SinkVolumeClient(const SinkVolumeClient&) = delete;
    SinkVolumeClient& operator=(const SinkVolumeClient&) = delete;

    // nullopt when no server answered by the deadline, or it has no default sink.
    std::optional<SinkVolume> Read(Deadline deadline);
    // Sets every channel of the default sink so that the loudest is `volume` (the balance kept); false
    // when the server did not confirm it by the deadline.
    bool SetVolume(float volume, Deadline deadline);
    bool SetMuted(bool muted, Deadline deadline);
    // Drops the connection (the next call connects again).
    void Disconnect();

    struct Connection;

private:
    // A connection that is ready by the deadline, or null.
    Connection* Connected(Deadline deadline);

    std::unique_ptr<Connection> connection;
};

} // namespace platform
