// The main run loop's timers and work queue. Timer actions and queued work always run without the
// loop's lock held, on copies of what is due, so they may add timers, invalidate timers or queue work.
#include "platform/foundation/NSRunLoop.h"

#include "platform/system/Clock.h"
#include "platform/system/Errors.h"

#include <algorithm>

namespace platform {

std::shared_ptr<NSRunLoop> NSRunLoop::MainRunLoop() {
    static std::shared_ptr<NSRunLoop> loop = [] {
        auto made = std::make_shared<NSRunLoop>();
        made->ClaimMainThread();
        return made;
    }();
    return loop;
}

void NSRunLoop::AddTimer(const std::shared_ptr<NSTimer>& timer, const std::string& mode) {
    if (!timer) {
        throw ArgumentNullException("timer", "NSRunLoop::AddTimer: the timer is null");
    }
    if (!timer->IsValid()) {
        return;
    }
    {
        std::lock_guard guard(lock);
        for (const Entry& entry : timers) {
            if (entry.timer == timer && entry.mode == mode) {
                return;
            }
        }
        timer->Schedule(Clock::Now());
        timers.push_back({timer, mode, nextOrder++});
    }
    Wake();
}

bool NSRunLoop::RunPass(const std::string& mode) {
    struct ModeScope {
        std::string& current;
        std::string previous;
        ~ModeScope() { current = previous; }
    } scope{currentMode, currentMode};
    currentMode = mode;

    // This pass's storage, emptied again however the pass ends. A deque keeps the outer passes' storage
    // in place while a nested pass adds its own.
    if (passStorage.size() == passDepth) {
        passStorage.emplace_back();
    }
    PassStorage& storage = passStorage[passDepth];
    struct DepthScope {
        PassStorage& storage;
        std::size_t& depth;
        ~DepthScope() {
            storage.queued.clear();
            storage.due.clear();
            --depth;
        }
    } depthScope{storage, ++passDepth};
    std::deque<std::function<void()>>& queued = storage.queued;
    std::vector<Due>& due = storage.due;

    {
        std::lock_guard guard(lock);
        queued.swap(work);
    }
    bool ran = !queued.empty();
    while (!queued.empty()) {
        std::function<void()> item = std::move(queued.front());
        queued.pop_front();
        try {
            item();
        } catch (...) {
            // Keep what was queued behind the failing item for the next pass.
            std::lock_guard guard(lock);
            work.insert(work.begin(), std::make_move_iterator(queued.begin()),
                        std::make_move_iterator(queued.end()));
            throw;
        }
    }

    std::int64_t now = Clock::Now();
    {
        std::lock_guard guard(lock);
        std::erase_if(timers, [](const Entry& entry) { return !entry.timer->IsValid(); });
        for (const Entry& entry : timers) {
            if (entry.mode == mode && entry.timer->FireDate() <= now) {
                due.push_back({entry.timer, entry.order});
            }
        }
    }
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.timer->FireDate() != b.timer->FireDate() ? a.timer->FireDate() < b.timer->FireDate()
                                                          : a.order < b.order;
    });
    for (const Due& entry : due) {
        NSTimer& timer = *entry.timer;
        // A timer added for several modes, or one fired by an earlier entry of this pass, is not due twice.
        if (!timer.IsValid() || timer.FireDate() > now) {
            continue;
        }
        ran = true;
        // Rescheduled before the action runs, so that an action that fails still leaves a sane timer.
        if (timer.Repeats()) {
            timer.Reschedule(now);
        } else {
            timer.Invalidate();
        }
        timer.action(timer);
    }
    return ran;
}

std::int64_t NSRunLoop::NextFireDate(const std::string& mode) const {
    std::lock_guard guard(lock);
    std::int64_t next = Clock::Forever;
    for (const Entry& entry : timers) {
        if (entry.mode == mode && entry.timer->IsValid()) {
            next = std::min(next, entry.timer->FireDate());
        }
    }
    return next;
}

void NSRunLoop::WaitForWork(std::int64_t deadline) {
    std::function<bool()> ready = [this] { return woken.load() || HasPendingWork(); };
    Clock::WaitUntil(deadline, ready);
    woken = false;
}

void NSRunLoop::Wake() {
    woken = true;
    Clock::Notify();
    if (const WakeHook hook = wakeHook.load()) {
        hook();
    }
}

void NSRunLoop::Post(std::function<void()> item) {
    if (!item) {
        throw ArgumentNullException("work", "NSRunLoop::Post: the work is an empty function");
    }
    {
        std::lock_guard guard(lock);
        work.push_back(std::move(item));
    }
    Clock::Notify();
    if (const WakeHook hook = wakeHook.load()) {
        hook();
    }
}

bool NSRunLoop::HasPendingWork() const {
    std::lock_guard guard(lock);
    return !work.empty();
}

void NSRunLoop::ClaimMainThread() {
    mainThread = std::this_thread::get_id();
}

bool NSRunLoop::IsMainThread() const {
    return mainThread.load() == std::this_thread::get_id();
}

void NSRunLoop::Reset() {
    std::vector<Entry> dropped;
    std::deque<std::function<void()>> droppedWork;
    {
        std::lock_guard guard(lock);
        dropped.swap(timers);
        droppedWork.swap(work);
    }
    // Destroyed outside the lock: a dropped action may own objects whose destructors queue work.
}

void PerformOnMainThread(std::function<void()> work, bool waitUntilDone) {
    if (!work) {
        throw ArgumentNullException("work", "PerformOnMainThread: the work is an empty function");
    }
    auto loop = NSRunLoop::MainRunLoop();
    if (loop->IsMainThread()) {
        if (waitUntilDone) {
            work();
        } else {
            loop->Post(std::move(work));
        }
        return;
    }
    if (!waitUntilDone) {
        loop->Post(std::move(work));
        return;
    }
    // The waiter is released when the queued item is gone: after it has run, or when a reset of the
    // loop drops it unrun, so that no worker waits for work that will never run.
    auto done = std::make_shared<std::atomic<bool>>(false);
    struct Release {
        std::shared_ptr<std::atomic<bool>> done;
        ~Release() {
            *done = true;
            Clock::Notify();
        }
    };
    std::shared_ptr<Release> release(new Release{done});
    loop->Post([release, work = std::move(work)] { work(); });
    release.reset();
    std::function<bool()> finished = [done] { return done->load(); };
    Clock::WaitUntil(Clock::Forever, finished);
}

bool IsMainThread() {
    return NSRunLoop::MainRunLoop()->IsMainThread();
}

} // namespace platform
