// The root of the timed actions: something that changes one node over time. A node's RunAction hands an
// action to the action manager, which sets its target, starts it at once and steps it once per tick
// while the target runs, until the action is done.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Limelight {

namespace Base {
class Node;
}

class Action {
public:
    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // The node the action runs on; null until the action manager adds the action.
    const std::shared_ptr<Base::Node>& Target() const { return target; }
    void SetTarget(std::shared_ptr<Base::Node> value) { target = std::move(value); }

    std::int32_t Tag() const { return tag; }
    void SetTag(std::int32_t value) { tag = value; }

    // The full class name and the tag, as in "<Limelight::MoveTo | Tag = -1>".
    virtual std::string ToString() const;
    // Applies progress t, 0 to 1. Nothing here.
    virtual void Update(float t);
    // Advances by one tick of `dt` seconds. Nothing here.
    virtual void Step(float dt);
    // An action that does not say otherwise is done after its first step.
    virtual bool IsDone() const;
    // Begins a run: the action reads its start values from its target.
    virtual void Start() = 0;

protected:
    // The target; raises platform::InvalidOperationException naming `caller` when the action has none,
    // which only happens when it is started or updated before the manager has added it.
    Base::Node& RequireTarget(const char* caller) const;

private:
    std::shared_ptr<Base::Node> target;
    std::int32_t tag = -1;
};

} // namespace Limelight
