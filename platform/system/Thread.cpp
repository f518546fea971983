// Platform threads on std::thread. Each thread's state is shared by its handle and a process-wide list,
// so the thread outlives its handle and shut-down can still find and join it.
#include "platform/system/Thread.h"

#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

struct Thread::State {
    std::function<void()> body;
    std::string name;
    std::thread thread;
    std::atomic<bool> started{false};
    std::atomic<bool> alive{false};
    std::atomic<bool> stop{false};
    Clock::detail::TrackedThread tracked;
};

namespace {

thread_local Thread::State* currentState = nullptr;

struct Registry {
    std::mutex lock;
    std::vector<std::shared_ptr<Thread::State>> threads;
};

// Never destroyed: threads may still be running while static objects are torn down at exit.
Registry& Threads() {
    static Registry* registry = new Registry;
    return *registry;
}

// Joins and forgets the threads whose body has returned.
void Reap() {
    std::vector<std::shared_ptr<Thread::State>> done;
    {
        std::lock_guard guard(Threads().lock);
        auto& list = Threads().threads;
        for (auto it = list.begin(); it != list.end();) {
            if (!(*it)->alive) {
                done.push_back(*it);
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& state : done) {
        if (state->thread.joinable()) {
            state->thread.join();
        }
        Clock::detail::Untrack(&state->tracked);
    }
}

void Run(Thread::State* state) {
    currentState = state;
    Clock::detail::SetCurrentThread(&state->tracked);
    try {
        state->body();
    } catch (const Clock::ThreadAbort&) {
        // The platform is shutting down.
    } catch (...) {
        // An error escaping a thread would end the whole process; report it and end only the thread.
        Console::WriteLine("Thread: unhandled error ended the thread: " + DescribeCurrentException());
    }
    Clock::detail::SetCurrentThread(nullptr);
    currentState = nullptr;
    Clock::detail::Update([state] { state->tracked.finished = true; });
    state->alive = false;
}

} // namespace

Thread::Thread(std::function<void()> body, std::string name)
    : state(std::make_shared<State>()) {
    if (!body) {
        throw ArgumentNullException("body", "Thread: the body is an empty function");
    }
    state->body = std::move(body);
    state->name = std::move(name);
}

Thread::~Thread() = default;

void Thread::Start() {
    if (state->started.exchange(true)) {
        throw InvalidOperationException("Thread::Start: the thread has been started before");
    }
    Reap();
    state->alive = true;
    Clock::detail::Track(&state->tracked);
    // Listed only once the std::thread is stored, so that no reaper joins it half-made.
    try {
        state->thread = std::thread(Run, state.get());
    } catch (const std::system_error& error) {
        // A process or container limit on threads: nothing runs, so nothing may wait for it.
        Clock::detail::Untrack(&state->tracked);
        state->alive = false;
        state->started = false;
        throw Exception("cannot start " + state->name + ": " + error.code().message());
    }
    std::lock_guard guard(Threads().lock);
    Threads().threads.push_back(state);
}

bool Thread::IsAlive() const {
    return state->alive;
}

void Thread::RequestStop() {
    state->stop = true;
    Clock::Notify();
}

bool Thread::IsStopRequested() const {
    return state->stop;
}

void Thread::Join() {
    if (currentState == state.get()) {
        throw InvalidOperationException("Thread::Join: a thread cannot join itself");
    }
    // The list may join it concurrently (Reap, StopAll); wait on the liveness flag instead of owning it.
    while (state->alive) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool Thread::Sleep(double seconds) {
    std::int64_t ticks = seconds > 0 ? Clock::FromSeconds(seconds) : 0;
    std::int64_t now = Clock::Now();
    std::int64_t deadline = ticks > Clock::Forever - now ? Clock::Forever : now + ticks;
    State* self = currentState;
    if (!self) {
        Clock::WaitUntil(deadline, {});
        return true;
    }
    std::function<bool()> stopped = [self] { return self->stop.load(); };
    return !Clock::WaitUntil(deadline, stopped);
}

bool Thread::CurrentStopRequested() {
    return currentState && currentState->stop;
}

void Thread::StopAll() {
    if (currentState) {
        throw InvalidOperationException("Thread::StopAll: called from a platform thread");
    }
    std::vector<std::shared_ptr<State>> all;
    {
        std::lock_guard guard(Threads().lock);
        all.swap(Threads().threads);
    }
    // Asked to stop as well as aborted: a body that waits on something other than the platform clock (a
    // sound server's reply) sees the request at its next look and gives the wait up.
    for (auto& state : all) {
        state->stop = true;
        Clock::detail::Update([&] { state->tracked.abort = true; });
    }
    Clock::Notify();
    for (auto& state : all) {
        if (state->thread.joinable()) {
            state->thread.join();
        }
        Clock::detail::Untrack(&state->tracked);
    }
}

} // namespace platform
