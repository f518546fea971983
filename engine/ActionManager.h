// The process-wide keeper of running actions: one list per node that ever received an action, stepped
// from the manager's own scheduler timer once per tick while that node runs. An action leaves its list
// when it is done; nothing else removes it. Nodes that received an action are kept alive from then on.
#pragma once

#include "engine/TickScheduler.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Limelight {

class Action;

namespace Base {
class Node;
}

class ActionManager {
public:
    // The single instance, made on first use (the first Node::RunAction) with its timer scheduled on
    // TickScheduler::Shared(); it is stepped from the tick after that on.
    static ActionManager& Shared();

    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Appends `action` to the target's list, sets its target and starts it at once, so it reads its
    // start values now. Raises platform::ArgumentNullException naming "action", then "target"; nothing
    // is added then. May be called from inside a step: the action joins the end of its list and is
    // stepped in the same tick if that list's walk has not passed its place yet.
    void AddAction(const std::shared_ptr<Action>& action, const std::shared_ptr<Base::Node>& target);

    // For tests only: forgets every node and action, as a fresh process would start, and schedules the
    // timer again if the scheduler was emptied.
    // Raises platform::InvalidOperationException from inside a tick.
    void ResetForTesting();

private:
    struct TargetActions {
        // Not done yet, in the order they were added.
        std::vector<std::shared_ptr<Action>> actions;
        std::shared_ptr<Base::Node> target;
    };

    ActionManager() = default;

    void OnTick(const TickEventArgs& args);

    // In the order the entries were made. Each entry has a fixed address, so a walk can hold on to an
    // entry while a step makes new ones.
    std::vector<std::unique_ptr<TargetActions>> targets;
    std::unordered_map<const Base::Node*, TargetActions*> byNode;
    std::shared_ptr<TickScheduler::TickTimer> timer;
    TickScheduler::TickTimer::TickEvent::Token subscription = 0;
    bool ticking = false;
};

} // namespace Limelight
