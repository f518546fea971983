// A multicast event: handlers subscribe and unsubscribe from any thread; raising calls every handler
// subscribed at that moment, so a handler may subscribe or unsubscribe freely.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <typename... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;
    // Identifies one subscription; 0 is never handed out.
    using Token = std::uint64_t;

    Token Subscribe(Handler handler) {
        std::lock_guard lock(mutex);
        auto next = std::make_shared<List>(*handlers);
        Token token = ++lastToken;
        next->emplace_back(token, std::move(handler));
        handlers = std::move(next);
        return token;
    }

    // Returns whether the subscription was still there.
    bool Unsubscribe(Token token) {
        std::lock_guard lock(mutex);
        for (auto it = handlers->begin(); it != handlers->end(); ++it) {
            if (it->first == token) {
                auto next = std::make_shared<List>(*handlers);
                next->erase(next->begin() + (it - handlers->begin()));
                handlers = std::move(next);
                return true;
            }
        }
        return false;
    }

    void Clear() {
        std::lock_guard lock(mutex);
        handlers = std::make_shared<List>();
    }

    bool Empty() const {
        std::lock_guard lock(mutex);
        return handlers->empty();
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex);
        return handlers->size();
    }

    // The list is never changed in place: subscribing or unsubscribing makes a new one. So raising only
    // takes a reference to the current list, allocates nothing, and handlers may change the
    // subscriptions freely; a change shows from the next raise on.
    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(mutex);
            snapshot = handlers;
        }
        for (const auto& entry : *snapshot) {
            entry.second(args...);
        }
    }

private:
    using List = std::vector<std::pair<Token, Handler>>;

    mutable std::mutex mutex;
    std::shared_ptr<const List> handlers = std::make_shared<const List>();
    Token lastToken = 0;
};

} // namespace platform
