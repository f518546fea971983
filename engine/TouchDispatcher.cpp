// The dispatcher's entry list and the walk of one touch set over copies of the entries and touches, and
// the targeted entry's claiming and delivery of later phases.
#include "engine/TouchDispatcher.h"

#include "engine/support/Utility.h"
#include "platform/system/Errors.h"

#include <algorithm>

namespace Limelight {

TargetedTouchHandlerEntry::TargetedTouchHandlerEntry(std::shared_ptr<Support::ITouchHandler> handler,
                                                     std::int32_t priority, bool swallowsTouches)
    : TouchHandlerEntry(priority)
    , swallowsTouches(swallowsTouches) {
    if (handler == nullptr) {
        throw platform::ArgumentNullException("handler", "TargetedTouchHandlerEntry: the handler is null");
    }
    this->handler = std::move(handler);
}

bool TargetedTouchHandlerEntry::TouchesBegan(TouchList& touches, platform::UIEvent* event) {
    // The list shrinks as touches are swallowed, so walk a copy.
    const TouchList offered = touches;
    for (const auto& touch : offered) {
        if (handler->TouchBegan(touch, event)) {
            claimedTouches.push_back(touch);
            if (swallowsTouches) {
                auto it = std::find(touches.begin(), touches.end(), touch);
                if (it != touches.end()) {
                    touches.erase(it);
                }
            }
        }
    }
    return false;
}

bool TargetedTouchHandlerEntry::TouchesMoved(TouchList& touches, platform::UIEvent* event) {
    DispatchClaimed(touches, event, TouchCallback(*handler, &Support::ITouchHandler::TouchMoved), false);
    return false;
}

bool TargetedTouchHandlerEntry::TouchesEnded(TouchList& touches, platform::UIEvent* event) {
    DispatchClaimed(touches, event, TouchCallback(*handler, &Support::ITouchHandler::TouchEnded), true);
    return false;
}

bool TargetedTouchHandlerEntry::TouchesCancelled(TouchList& touches, platform::UIEvent* event) {
    DispatchClaimed(touches, event, TouchCallback(*handler, &Support::ITouchHandler::TouchCancelled), true);
    return false;
}

void TargetedTouchHandlerEntry::DispatchClaimed(const TouchList& touches, platform::UIEvent* event,
                                                const TouchCallback& callback, bool forget) {
    const TouchList offered = touches;
    for (const auto& touch : offered) {
        auto it = std::find(claimedTouches.begin(), claimedTouches.end(), touch);
        if (it == claimedTouches.end()) {
            continue;
        }
        callback(touch, event);
        if (forget) {
            // A handler may dispatch another set from inside its call, which can change claimedTouches;
            // so the touch is looked up afresh rather than through an iterator taken before the call.
            it = std::find(claimedTouches.begin(), claimedTouches.end(), touch);
            if (it != claimedTouches.end()) {
                claimedTouches.erase(it);
            }
        }
    }
}

TouchDispatcher& TouchDispatcher::Shared() {
    // Never destroyed: nodes that the shared instances still hold at exit unschedule their timers and
    // leave the dispatcher when they die, so none of these may go before them.
    static TouchDispatcher* const shared = new TouchDispatcher();
    return *shared;
}

void TouchDispatcher::AddTargetedHandler(std::shared_ptr<Support::ITouchHandler> handler,
                                         std::int32_t priority, bool swallowsTouches) {
    AddEntry(std::make_shared<TargetedTouchHandlerEntry>(std::move(handler), priority, swallowsTouches));
}

void TouchDispatcher::AddEntry(std::shared_ptr<TouchHandlerEntry> entry) {
    std::size_t position = 0;
    for (const auto& existing : entries) {
        if (existing->Handler() == entry->Handler()) {
            return;
        }
        if (existing->Priority() < entry->Priority()) {
            ++position;
        }
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
}

void TouchDispatcher::RemoveHandler(const Support::ITouchHandler* handler) {
    if (handler == nullptr) {
        throw platform::ArgumentNullException("handler",
                                              "TouchDispatcher::RemoveHandler: the handler is null");
    }
    auto it = std::find_if(entries.begin(), entries.end(),
                           [handler](const auto& entry) { return entry->Handler().get() == handler; });
    if (it != entries.end()) {
        entries.erase(it);
    }
}

void TouchDispatcher::Dispatch(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event,
                               Phase phase) {
    if (!dispatchEvents) {
        return;
    }
    // Handlers may add or remove entries from inside their calls; the copy keeps this walk intact and
    // keeps a removed entry alive until its call returns.
    const std::vector<std::shared_ptr<TouchHandlerEntry>> walk = entries;
    TouchList list(touches.begin(), touches.end());
    for (const auto& entry : walk) {
        if (((*entry).*phase)(list, event)) {
            return;
        }
        if (Support::Utility::IsEmpty(&list)) {
            return;
        }
    }
}

void TouchDispatcher::TouchesBegan(const platform::NSSet<platform::UITouch>& touches,
                                   platform::UIEvent* event) {
    Dispatch(touches, event, &TouchHandlerEntry::TouchesBegan);
}

void TouchDispatcher::TouchesEnded(const platform::NSSet<platform::UITouch>& touches,
                                   platform::UIEvent* event) {
    Dispatch(touches, event, &TouchHandlerEntry::TouchesEnded);
}

void TouchDispatcher::TouchesMoved(const platform::NSSet<platform::UITouch>& touches,
                                   platform::UIEvent* event) {
    Dispatch(touches, event, &TouchHandlerEntry::TouchesMoved);
}

void TouchDispatcher::TouchesCancelled(const platform::NSSet<platform::UITouch>& touches,
                                       platform::UIEvent* event) {
    Dispatch(touches, event, &TouchHandlerEntry::TouchesCancelled);
}

void TouchDispatcher::ResetForTesting() {
    entries.clear();
    dispatchEvents = true;
}

} // namespace Limelight
