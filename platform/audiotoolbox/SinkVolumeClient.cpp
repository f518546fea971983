// The default sink through libpulse's plain main loop, iterated by hand (prepare, poll, dispatch) with
// each poll's wait cut to what is left of the call's bound (and to a short look at a stop request). The
// server resolves "@DEFAULT_SINK@" itself, so a read is one request.
#include "platform/audiotoolbox/SinkVolumeClient.h"

#include "platform/system/Thread.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr const char* DefaultSink = "@DEFAULT_SINK@";

// How often a wait for the server looks whether its platform thread has been asked to stop.
constexpr std::chrono::microseconds StopLook{10000};

// Runs the loop until `done` holds; false when the deadline comes first, the loop fails, or the calling
// platform thread is asked to stop (the end of the run gives up a request in flight).
template <typename Done> bool RunUntil(pa_mainloop* loop, SinkVolumeClient::Deadline deadline, Done done) {
    while (!done()) {
        const auto left =
            std::chrono::ceil<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || Thread::CurrentStopRequested()) {
            return false;
        }
        const int timeout = static_cast<int>(std::min(left, StopLook).count());
        if (pa_mainloop_prepare(loop, timeout) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0) {
            return false;
        }
    }
    return true;
}

struct SinkReply {
    bool done = false;
    bool found = false;
    SinkVolume value;
};

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto& reply = *static_cast<SinkReply*>(userdata);
    if (eol != 0) {
        reply.done = true;
        return;
    }
    if (info != nullptr) {
        reply.found = true;
        reply.value.volume =
            static_cast<float>(pa_cvolume_max(&info->volume)) / static_cast<float>(PA_VOLUME_NORM);
        reply.value.muted = info->mute != 0;
    }
}

struct SuccessReply {
    bool done = false;
    bool success = false;
};

void OnSuccess(pa_context*, int success, void* userdata) {
    auto& reply = *static_cast<SuccessReply*>(userdata);
    reply.done = true;
    reply.success = success != 0;
}

} // namespace

struct SinkVolumeClient::Connection {
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    Connection()
        : loop(pa_mainloop_new()) {
        if (loop != nullptr) {
            context = pa_context_new(pa_mainloop_get_api(loop), "Gadget volume");
        }
    }
    ~Connection() {
        if (context != nullptr) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop != nullptr) {
            pa_mainloop_free(loop);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Good() const { return PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); }

    // Waits for the operation's reply (`done`) by the deadline; an unanswered one is cancelled, so that its
    // late reply finds no callback (the reply object is the caller's, on its stack).
    template <typename Done> bool Await(pa_operation* operation, Deadline deadline, Done done) {
        if (operation == nullptr) {
            return false;
        }
        RunUntil(loop, deadline, [&] {
            return done() || pa_operation_get_state(operation) != PA_OPERATION_RUNNING || !Good();
        });
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation);
        }
        pa_operation_unref(operation);
        return done();
    }
};

SinkVolumeClient::SinkVolumeClient() = default;

SinkVolumeClient::~SinkVolumeClient() = default;

void SinkVolumeClient::Disconnect() {
    connection.reset();
}

SinkVolumeClient::Connection* SinkVolumeClient::Connected(Deadline deadline) {
    // A connection the server dropped (it ended, say) is made anew; one that only waits for a stopped
    // server's answer is kept, and answers again once the server goes on.
    if (connection && pa_context_get_state(connection->context) == PA_CONTEXT_READY) {
        return connection.get();
    }
    connection = std::make_unique<Connection>();
    if (connection->context == nullptr ||
        pa_context_connect(connection->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        connection.reset();
        return nullptr;
    }
    const bool settled = RunUntil(connection->loop, deadline, [this] {
        const pa_context_state_t state = pa_context_get_state(connection->context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled || pa_context_get_state(connection->context) != PA_CONTEXT_READY) {
        connection.reset();
        return nullptr;
    }
    return connection.get();
}

std::optional<SinkVolume> SinkVolumeClient::Read(Deadline deadline) {
    Connection* server = Connected(deadline);
    if (server == nullptr) {
        return std::nullopt;
    }
    SinkReply reply;
    server->Await(pa_context_get_sink_info_by_name(server->context, DefaultSink, OnSinkInfo, &reply),
                  deadline, [&] { return reply.done; });
    if (!server->Good()) {
        connection.reset();
    }
    if (!reply.done || !reply.found) {
        return std::nullopt;
    }
    return reply.value;
}

bool SinkVolumeClient::SetVolume(float volume, Deadline deadline) {
    Connection* server = Connected(deadline);
    if (server == nullptr || !std::isfinite(volume)) {
        return false;
    }
    // One channel: the server scales the sink's channels so that the loudest gets it, keeping the balance.
    pa_cvolume channels;
    const double raw = std::clamp(static_cast<double>(volume), 0.0, 1.0 * PA_VOLUME_MAX / PA_VOLUME_NORM);
    pa_cvolume_set(&channels, 1, static_cast<pa_volume_t>(std::lround(raw * PA_VOLUME_NORM)));
    SuccessReply reply;
    server->Await(
        pa_context_set_sink_volume_by_name(server->context, DefaultSink, &channels, OnSuccess, &reply),
        deadline, [&] { return reply.done; });
    if (!server->Good()) {
        connection.reset();
    }
    return reply.done && reply.success;
}

bool SinkVolumeClient::SetMuted(bool muted, Deadline deadline) {
    Connection* server = Connected(deadline);
    if (server == nullptr) {
        return false;
    }
    SuccessReply reply;
    server->Await(
        pa_context_set_sink_mute_by_name(server->context, DefaultSink, muted ? 1 : 0, OnSuccess, &reply),
        deadline, [&] { return reply.done; });
    if (!server->Good()) {
        connection.reset();
    }
    return reply.done && reply.success;
}

} // namespace platform
