// Adding and stepping actions. The walks go by index and re-read the list sizes after every step, so an
// action added by a step (to any node) is safe, and a finished action is removed by identity.
#include "engine/ActionManager.h"

#include "engine/Action.h"
#include "engine/Node.h"
#include "engine/support/ScopedFlag.h"
#include "platform/system/Errors.h"

#include <algorithm>

namespace Limelight {

ActionManager& ActionManager::Shared() {
    // Never destroyed, as the other shared instances: it holds nodes that may outlive it otherwise.
    static const std::shared_ptr<ActionManager>* const shared = new std::shared_ptr<ActionManager>([] {
        std::shared_ptr<ActionManager> manager(new ActionManager());
        manager->timer = std::make_shared<TickScheduler::TickTimer>(0, 0.0f);
        // The scheduler holds the timer, and with it this handler, for as long as it lives; the handler
        // holds the manager weakly so that it can never reach a manager that is gone.
        std::weak_ptr<ActionManager> weak = manager;
        manager->subscription =
            manager->timer->Tick.Subscribe([weak](TickScheduler::TickTimer&, const TickEventArgs& args) {
                if (auto self = weak.lock()) {
                    self->OnTick(args);
                }
            });
        TickScheduler::Shared().Schedule(manager->timer);
        return manager;
    }());
    return **shared;
}

ActionManager::~ActionManager() {
    if (timer != nullptr) {
        timer->Tick.Unsubscribe(subscription);
        try {
            TickScheduler::Shared().Unschedule(timer);
        } catch (const platform::Exception&) {
            // Already unscheduled: nothing is left to undo.
        }
    }
}

void ActionManager::AddAction(const std::shared_ptr<Action>& action,
                              const std::shared_ptr<Base::Node>& target) {
    if (action == nullptr) {
        throw platform::ArgumentNullException("action", "ActionManager::AddAction: the action is null");
    }
    if (target == nullptr) {
        throw platform::ArgumentNullException("target", "ActionManager::AddAction: the target is null");
    }
    TargetActions* entry = nullptr;
    if (auto found = byNode.find(target.get()); found != byNode.end()) {
        entry = found->second;
    } else {
        auto made = std::make_unique<TargetActions>();
        made->target = target;
        entry = made.get();
        targets.push_back(std::move(made));
        byNode.emplace(target.get(), entry);
    }
    entry->actions.push_back(action);
    action->SetTarget(target);
    action->Start();
}

void ActionManager::ResetForTesting() {
    if (ticking) {
        throw platform::InvalidOperationException(
            "ActionManager::ResetForTesting: called from inside a tick");
    }
    byNode.clear();
    targets.clear();
    // A test may have emptied the scheduler too; the manager's timer belongs in it.
    try {
        TickScheduler::Shared().Schedule(timer);
    } catch (const platform::ArgumentException&) {
        // Still scheduled.
    }
}

void ActionManager::OnTick(const TickEventArgs& args) {
    Support::ScopedFlag scope(ticking);
    const float dt = args.Delta();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        TargetActions& entry = *targets[i];
        // A node that is not running keeps its actions, and their progress, until it runs again.
        if (!entry.target->IsRunning()) {
            continue;
        }
        std::size_t j = 0;
        while (j < entry.actions.size()) {
            // Held here so the action stays alive and can be found again after its step.
            const std::shared_ptr<Action> action = entry.actions[j];
            action->Step(dt);
            if (!action->IsDone()) {
                ++j;
                continue;
            }
            // The action that moves into place j is stepped next. A step can only append, so the
            // finished action is normally still at j; the search covers one that added itself again.
            auto& list = entry.actions;
            if (j < list.size() && list[j] == action) {
                list.erase(list.begin() + std::ptrdiff_t(j));
            } else if (auto it = std::find(list.begin(), list.end(), action); it != list.end()) {
                list.erase(it);
            }
        }
    }
}

} // namespace Limelight
