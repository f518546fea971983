// A multicast event: handlers subscribe and unsubscribe from any thread; raising calls every handler
// subscribed at that moment, over a copy of the list, so a handler may subscribe or unsubscribe freely.
#pragma once

#include <cstdint>
#include <functional>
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
        Token token = ++lastToken;
        handlers.emplace_back(token, std::move(handler));
        return token;
    }

    // Returns whether the subscription was still there.
    bool Unsubscribe(Token token) {
        std::lock_guard lock(mutex);
        for (auto it = handlers.begin(); it != handlers.end(); ++it) {
            if (it->first == token) {
                handlers.erase(it);
                return true;
            }
        }
        return false;
    }

    void Clear() {
        std::lock_guard lock(mutex);
        handlers.clear();
    }

    bool Empty() const {
        std::lock_guard lock(mutex);
        return handlers.empty();
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex);
        return handlers.size();
    }

    void Raise(Args... args) const {
        std::vector<std::pair<Token, Handler>> snapshot;
        {
            std::lock_guard lock(mutex);
            snapshot = handlers;
        }
        for (const auto& entry : snapshot) {
            entry.second(args...);
        }
    }

private:
    mutable std::mutex mutex;
    std::vector<std::pair<Token, Handler>> handlers;
    Token lastToken = 0;
};

} // namespace platform
