// The clock and its single wait queue: one lock and one condition variable serve every wait of the
// platform, which keeps the manual clock simple (advancing wakes everybody, who then re-test).
#include "platform/system/Clock.h"

#include "platform/system/Errors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <vector>

namespace platform::Clock {

namespace {

// 1 January 1970 in ticks since 1 January of year 1.
constexpr std::int64_t UnixEpoch = 621'355'968'000'000'000;

// The lock, the condition and the thread list are never destroyed: a process may end (exit from a
// library's error handler, say) while platform threads still wait on them, and destroying a condition
// variable that threads wait on never returns.
std::mutex& Lock() {
    // A function-local static pointer, so the mutex is built on first use whatever order other
    // files' statics are initialised in.
    static auto* lock = new std::mutex;
    return *lock;
}

std::condition_variable& Changed() {
    static auto* changed = new std::condition_variable;
    return *changed;
}

// Read without the lock by Now and IsManual, hence atomic. It is written only under the lock, so a
// waiter that tests it under the lock and then waits cannot miss the notify that follows a switch.
std::atomic<bool> manual{false};
// Ticks of the manual clock. Now reads this value only while manual is true, and UseManual resets
// it.
std::atomic<std::int64_t> manualNow{0};

std::vector<detail::TrackedThread*>& Threads() {
    static auto* threads = new std::vector<detail::TrackedThread*>;
    return *threads;
}

// The record of the calling platform thread, set by SetCurrentThread. It is null on other threads,
// whose waits NextThreadDeadline and WaitForQuietThreads therefore never see.
thread_local detail::TrackedThread* current = nullptr;

// UTC ticks since the Unix epoch, moved to year one and then by the local zone's current offset
// east of UTC (tm_gmtoff, in seconds). Example: at an offset of +3600 s the result is
// 36,000,000,000 ticks above the UTC count.
std::int64_t RealNow() {
    auto now = std::chrono::system_clock::now();
    auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, TicksPerSecond>>>(
            now.time_since_epoch());
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return UnixEpoch + ticks.count() + static_cast<std::int64_t>(local.tm_gmtoff) * TicksPerSecond;
}

// Days from 1 January of year 1 to the given date (proleptic Gregorian).
std::int64_t DaysFromYearOne(int year, int month, int day) {
    // Days in the months before each month of a common year, indexed by month - 1, so month must
    // be 1 to 12.
    static constexpr int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::int64_t y = year - 1;
    // Each earlier year adds 365 days, plus one for every leap year among them (y/4 - y/100 +
    // y/400). Example: 1970-01-01 has y = 1969, so 718,685 + 492 - 19 + 4 = 719,162 days, which at
    // 864,000,000,000 ticks a day is UnixEpoch.
    std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + before[month - 1] + (day - 1);
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The leap day of the date's own year counts only once February is past.
    if (leap && month > 2) {
        ++days;
    }
    return days;
}

// Caller holds the lock. A live thread is busy if it is not waiting, is being aborted, has reached
// its deadline, or its ready test would now succeed. That test runs another thread's predicate on
// this thread.
bool QuietLocked() {
    std::int64_t now = Now();
    for (const detail::TrackedThread* thread : Threads()) {
        if (thread->finished) {
            continue;
        }
        if (!thread->waiting || thread->abort || thread->deadline <= now) {
            return false;
        }
        // An empty function means the waiter has no condition, so only its deadline can end that
        // wait.
        if (thread->ready && *thread->ready && (*thread->ready)()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::int64_t Now() {
    return manual ? manualNow.load() : RealNow();
}

std::int64_t FromSeconds(double seconds) {
    // Example: 0.25 s gives 2,500,000 ticks. The ±9.2e18 bounds lie just inside the int64 range
    // (about 9.22e18), so the cast below cannot overflow, and infinities saturate to ±Forever.
    double ticks = std::round(seconds * static_cast<double>(TicksPerSecond));
    if (std::isnan(ticks)) {
        return 0;
    }
    if (ticks >= 9.2e18) {
        return Forever;
    }
    if (ticks <= -9.2e18) {
        return -Forever;
    }
    return static_cast<std::int64_t>(ticks);
}

double ToSeconds(std::int64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(TicksPerSecond);
}

std::int64_t FromDate(int year, int month, int day, int hour, int minute, int second) {
    // Day is checked only against 31, so 30 February counts on into March. Hour, minute and second
    // are used as given.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        throw ArgumentOutOfRangeException("year/month/day", "Clock::FromDate: not a date of years 1 to 9999");
    }
    // Example: FromDate(1970, 1, 1) is 719,162 days, which is 62,135,596,800 seconds and UnixEpoch
    // ticks.
    std::int64_t seconds = DaysFromYearOne(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * TicksPerSecond;
}

void UseManual(std::int64_t start) {
    {
        // manualNow is stored before manual, so a lock-free Now that sees the manual flag also
        // sees the new time. Waiters are woken after the lock is dropped.
        std::lock_guard guard(Lock());
        manualNow = start;
        manual = true;
    }
    Changed().notify_all();
}

void UseReal() {
    {
        std::lock_guard guard(Lock());
        // manualNow is kept, so a later read of the manual clock without UseManual would resume
        // where it stood.
        manual = false;
    }
    Changed().notify_all();
}

bool IsManual() {
    return manual;
}

void Advance(std::int64_t ticks) {
    if (ticks < 0) {
        throw ArgumentOutOfRangeException("ticks", "Clock::Advance: time cannot run backwards");
    }
    {
        std::lock_guard guard(Lock());
        // Tested under the lock, so a concurrent UseReal cannot fall between the test and the
        // update.
        if (!manual) {
            throw InvalidOperationException("Clock::Advance: the clock is not manual");
        }
        manualNow = manualNow + ticks;
    }
    Changed().notify_all();
}

void SetNow(std::int64_t ticks) {
    {
        std::lock_guard guard(Lock());
        if (!manual) {
            throw InvalidOperationException("Clock::SetNow: the clock is not manual");
        }
        manualNow = ticks;
    }
    Changed().notify_all();
}

bool WaitUntil(std::int64_t deadline, const std::function<bool()>& ready) {
    std::unique_lock lock(Lock());
    detail::TrackedThread* me = current;
    // Clears the record on every exit: return, ThreadAbort, or an exception from ready. The
    // tracked record therefore never keeps a pointer to this call's ready.
    struct Registration {
        detail::TrackedThread* me;
        ~Registration() {
            if (me) {
                me->waiting = false;
                me->ready = nullptr;
            }
        }
    } registration{me};
    if (me) {
        me->waiting = true;
        me->deadline = deadline;
        me->ready = &ready;
        // Wakes WaitForQuietThreads, which may be waiting for this thread to settle.
        Changed().notify_all();
    }
    for (;;) {
        // Abort is tested before ready, so an aborted thread stops even when its condition holds.
        if (me && me->abort) {
            throw ThreadAbort{};
        }
        if (ready && ready()) {
            return true;
        }
        std::int64_t now = Now();
        if (now >= deadline) {
            return false;
        }
        // Manual time moves only through Advance or SetNow, which both notify, so an untimed wait
        // suffices.
        if (manual) {
            Changed().wait(lock);
        } else {
            // The wall clock can jump; waking at least every 50 ms keeps a real deadline honest.
            std::int64_t left = std::min<std::int64_t>(deadline - now, 50 * TicksPerMillisecond);
            // left is in ticks, and / 10 makes microseconds. The + 1 keeps a sub-microsecond
            // remainder from becoming a zero wait. The 50 ms cap of 500,000 ticks waits 50,001 µs.
            Changed().wait_for(lock, std::chrono::microseconds(left / 10 + 1));
        }
    }
}

// Taking the lock once orders this notify after any waiter that has tested ready under the lock
// but not yet started waiting, so the wake-up cannot fall into that gap.
void Notify() {
    { std::lock_guard guard(Lock()); }
    Changed().notify_all();
}

std::int64_t NextThreadDeadline() {
    std::lock_guard guard(Lock());
    std::int64_t next = Forever;
    for (const detail::TrackedThread* thread : Threads()) {
        if (!thread->finished && thread->waiting) {
            next = std::min(next, thread->deadline);
        }
    }
    return next;
}

bool WaitForQuietThreads(std::chrono::milliseconds timeout, const std::function<bool()>& interrupt) {
    // Steady time, so the timeout is unaffected by the platform clock or wall-clock jumps.
    auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(Lock());
    for (;;) {
        if (interrupt && interrupt()) {
            return false;
        }
        if (QuietLocked()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        // A thread that turns quiet notifies; the short period only covers threads busy computing.
        Changed().wait_for(lock, std::chrono::milliseconds(2));
    }
}

namespace detail {

// No lock is needed, since current is per thread.
void SetCurrentThread(TrackedThread* record) {
    current = record;
}

void Track(TrackedThread* record) {
    std::lock_guard guard(Lock());
    Threads().push_back(record);
}

void Untrack(TrackedThread* record) {
    std::lock_guard guard(Lock());
    // std::erase removes every occurrence, including a record tracked twice.
    std::erase(Threads(), record);
}

// Waiters are notified only after the lock is released, so they can re-test at once.
void Update(const std::function<void()>& change) {
    {
        std::lock_guard guard(Lock());
        change();
    }
    Changed().notify_all();
}

} // namespace detail

} // namespace platform::Clock
