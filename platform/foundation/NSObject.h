// The root of the platform's reference objects. Objects live in std::shared_ptr; an object can hand out
// a shared pointer to itself, as the phone's objects can be retained by anyone holding them.
#pragma once

#include <memory>

namespace platform {

class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject() = default;
    virtual ~NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    // This object as a shared pointer of its own type `T`; null if it is not held by a shared pointer.
    template <typename T> std::shared_ptr<T> SharedAs() {
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }
};

} // namespace platform
