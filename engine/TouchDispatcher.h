// Touch dispatch: the drawing view's touch sets go to the single TouchDispatcher, which offers them to
// its handler entries in ascending priority. A TargetedTouchHandlerEntry asks its handler to claim each
// new touch and delivers the later phases of claimed touches to it, one touch at a time. Every walk is
// over a copy, so handlers may register, unregister and swallow touches while a set is dispatched.
#pragma once

#include "engine/support/ITouchHandler.h"
#include "engine/support/ITouchSink.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Limelight {

using TouchList = std::vector<std::shared_ptr<platform::UITouch>>;

// A dispatcher entry. Each phase returns true to stop the dispatch of this set to later entries.
class TouchHandlerEntry {
public:
    explicit TouchHandlerEntry(std::int32_t priority)
        : priority(priority) {}
    virtual ~TouchHandlerEntry() = default;
    TouchHandlerEntry(const TouchHandlerEntry&) = delete;
    TouchHandlerEntry& operator=(const TouchHandlerEntry&) = delete;

    // Smaller values are asked earlier.
    std::int32_t Priority() const { return priority; }
    void SetPriority(std::int32_t value) { priority = value; }

    virtual const std::shared_ptr<Support::ITouchHandler>& Handler() const = 0;
    virtual bool TouchesCancelled(TouchList& touches, platform::UIEvent* event) = 0;
    virtual bool TouchesEnded(TouchList& touches, platform::UIEvent* event) = 0;
    virtual bool TouchesMoved(TouchList& touches, platform::UIEvent* event) = 0;
    virtual bool TouchesBegan(TouchList& touches, platform::UIEvent* event) = 0;

private:
    std::int32_t priority;
};

class TargetedTouchHandlerEntry : public TouchHandlerEntry {
public:
    // One later-phase operation of one handler; plain pointers, so a dispatch allocates nothing for it.
    class TouchCallback {
    public:
        using Operation = void (Support::ITouchHandler::*)(const std::shared_ptr<platform::UITouch>&,
                                                           platform::UIEvent*);
        TouchCallback(Support::ITouchHandler& handler, Operation operation)
            : handler(&handler)
            , operation(operation) {}
        void operator()(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) const {
            (handler->*operation)(touch, event);
        }

    private:
        Support::ITouchHandler* handler;
        Operation operation;
    };

    // Raises platform::ArgumentNullException("handler") for a null handler.
    TargetedTouchHandlerEntry(std::shared_ptr<Support::ITouchHandler> handler, std::int32_t priority,
                              bool swallowsTouches);

    const std::shared_ptr<Support::ITouchHandler>& Handler() const override { return handler; }
    // When true, touches this entry claims are taken out of the list later entries receive.
    bool SwallowsTouches() const { return swallowsTouches; }
    void SetSwallowsTouches(bool value) { swallowsTouches = value; }

    bool TouchesCancelled(TouchList& touches, platform::UIEvent* event) override;
    bool TouchesEnded(TouchList& touches, platform::UIEvent* event) override;
    bool TouchesMoved(TouchList& touches, platform::UIEvent* event) override;
    bool TouchesBegan(TouchList& touches, platform::UIEvent* event) override;

private:
    void DispatchClaimed(const TouchList& touches, platform::UIEvent* event, const TouchCallback& callback,
                         bool forget);

    std::shared_ptr<Support::ITouchHandler> handler;
    TouchList claimedTouches;
    bool swallowsTouches;
};

class TouchDispatcher : public Support::ITouchSink {
public:
    // The single instance the engine uses, made on first use and kept for the whole run.
    static TouchDispatcher& Shared();

    TouchDispatcher() = default;
    TouchDispatcher(const TouchDispatcher&) = delete;
    TouchDispatcher& operator=(const TouchDispatcher&) = delete;

    // Switches all four phases on or off; on at construction.
    bool DispatchEvents() const { return dispatchEvents; }
    void SetDispatchEvents(bool value) { dispatchEvents = value; }

    // Registers `handler` at `priority`; among equal priorities the handler added last is asked first. A
    // handler that is registered already keeps its first registration. Raises
    // platform::ArgumentNullException("handler") for a null handler; nothing is registered then.
    void AddTargetedHandler(std::shared_ptr<Support::ITouchHandler> handler, std::int32_t priority,
                            bool swallowsTouches);
    // Removes the entry of `handler`, if there is one, with the touches it claimed. Raises
    // platform::ArgumentNullException("handler") for null.
    void RemoveHandler(const Support::ITouchHandler* handler);

    void TouchesBegan(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) override;
    void TouchesEnded(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) override;
    void TouchesMoved(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) override;
    void TouchesCancelled(const platform::NSSet<platform::UITouch>& touches,
                          platform::UIEvent* event) override;

    // Drops every entry and switches dispatch back on, as after construction. A test program runs
    // several tests in one process; each starts from a clean dispatcher by calling this.
    void ResetForTesting();

private:
    using Phase = bool (TouchHandlerEntry::*)(TouchList&, platform::UIEvent*);

    void AddEntry(std::shared_ptr<TouchHandlerEntry> entry);
    void Dispatch(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event, Phase phase);

    // Ascending priority; at most one entry per handler.
    std::vector<std::shared_ptr<TouchHandlerEntry>> entries;
    bool dispatchEvents = true;
};

} // namespace Limelight
