// What every timer callback receives in one scheduler tick: the tick's scaled delta, the scheduler's
// total time including it, and the number of ticks before this one. One object serves a whole tick.
#pragma once

#include <cstdint>

namespace Limelight {

class TickEventArgs {
public:
    TickEventArgs(float delta, float totalTime, std::int32_t tickCount)
        : delta(delta)
        , totalTime(totalTime)
        , tickCount(tickCount) {}

    float Delta() const { return delta; }
    float TotalTime() const { return totalTime; }
    std::int32_t TickCount() const { return tickCount; }

private:
    float delta;
    float totalTime;
    std::int32_t tickCount;
};

} // namespace Limelight
