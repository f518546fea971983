// The root of the platform's reference objects. Objects live in std::shared_ptr; an object can hand out
// a shared pointer to itself, as the phone's objects can be retained by anyone holding them. Every
// object can also hold outlets: references to other objects stored by name, which the interface-file
// loader connects and an object's outlet properties read.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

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

    // Stores `object` (null clears) under the outlet `name`. Subclasses may give a name a meaning of its
    // own (a controller's "view") and raise InvalidCastException for an object of the wrong type.
    virtual void SetOutlet(const std::string& name, std::shared_ptr<NSObject> object);
    // Stops the outlet `name` from owning its object: it reads null once nobody else holds the object.
    // The interface file does this for the outlets between its own objects, which are all owned through
    // its top-level objects already and would otherwise hold each other (or themselves) in a cycle.
    void KeepOutletUnowned(const std::string& name);
    // The object connected to `name`, or null when nothing is.
    std::shared_ptr<NSObject> OutletObject(const std::string& name) const;
    // The connected object as a `T`; null when nothing is connected; InvalidCastException when the
    // object is neither a `T` nor derived from one. Safe to call from any thread.
    template <typename T> std::shared_ptr<T> Outlet(const std::string& name) const {
        std::shared_ptr<NSObject> object = OutletObject(name);
        if (!object) {
            return nullptr;
        }
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed) {
            ThrowOutletCast(name, typeid(T), *object);
        }
        return typed;
    }

    // Runs `work` on the main thread, this object kept alive until it has run (the phone's
    // performSelectorOnMainThread:withObject:waitUntilDone:). See platform::PerformOnMainThread.
    void PerformOnMainThread(std::function<void()> work, bool waitUntilDone);

private:
    [[noreturn]] static void ThrowOutletCast(const std::string& name, const std::type_info& wanted,
                                             const NSObject& actual);

    struct OutletTarget {
        std::shared_ptr<NSObject> owned;
        std::weak_ptr<NSObject> unowned;
    };

    mutable std::mutex outletLock;
    std::map<std::string, OutletTarget> outlets;
};

// A readable name of an object's dynamic type, for error messages.
std::string TypeNameOf(const NSObject& object);
std::string TypeNameOf(const std::type_info& type);

} // namespace platform
