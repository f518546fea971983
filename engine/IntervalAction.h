// An action that runs over its duration: its first step after a start updates at progress 0 without
// counting that tick's time, later steps add their time, and it is done once the time counted reaches
// the duration, with a last update at exactly 1.
#pragma once

#include "engine/FiniteTimeAction.h"

namespace Limelight {

class IntervalAction : public FiniteTimeAction {
public:
    // A duration of exactly 0 becomes 1e-8 so that progress stays finite; any other value is kept.
    explicit IntervalAction(float duration);

    // Seconds counted since the first step of the current run.
    float Elapsed() const { return elapsed; }

    void Step(float dt) override;
    bool IsDone() const override;
    void Start() override;

private:
    float elapsed = 0;
    bool firstTick = true;
};

} // namespace Limelight
