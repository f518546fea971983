// Outlets of the root object, and the hand-over of work to the main thread on its behalf.
#include "platform/foundation/NSObject.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/system/Errors.h"

#include <cxxabi.h>

#include <cstdlib>

namespace platform {

std::string TypeNameOf(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc, so it is freed with std::free. When demangling
    // fails, the compiler's raw name is used.
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

std::string TypeNameOf(const NSObject& object) {
    return TypeNameOf(typeid(object));
}

void NSObject::SetOutlet(const std::string& name, std::shared_ptr<NSObject> object) {
    std::lock_guard guard(outletLock);
    if (object) {
        // A new object replaces any earlier entry, owned or not, and is held strongly.
        outlets[name] = OutletTarget{std::move(object), {}};
    } else {
        // Setting null removes the outlet altogether.
        outlets.erase(name);
    }
}

void NSObject::KeepOutletUnowned(const std::string& name) {
    // Taken out of the lock: the object may be destroyed here, and its destructor may read outlets.
    std::shared_ptr<NSObject> released;
    std::lock_guard guard(outletLock);
    // A name that is absent or already unowned is left alone. The weak copy is taken before the
    // strong one is moved out. `released` is declared before the guard, so it dies after the
    // unlock.
    if (auto it = outlets.find(name); it != outlets.end() && it->second.owned) {
        it->second.unowned = it->second.owned;
        released = std::move(it->second.owned);
    }
}

std::shared_ptr<NSObject> NSObject::OutletObject(const std::string& name) const {
    std::lock_guard guard(outletLock);
    auto it = outlets.find(name);
    if (it == outlets.end()) {
        return nullptr;
    }
    // A strong entry is returned directly. A weak one gives null once its object has been
    // destroyed.
    return it->second.owned ? it->second.owned : it->second.unowned.lock();
}

void NSObject::ThrowOutletCast(const std::string& name, const std::type_info& wanted,
                               const NSObject& actual) {
    std::string target = TypeNameOf(wanted);
    // The wanted type's readable name goes both into the message and into the exception as its own
    // argument.
    throw InvalidCastException("Outlet '" + name + "' holds a " + TypeNameOf(actual) + ", not a " + target,
                               target);
}

void NSObject::PerformOnMainThread(std::function<void()> work, bool waitUntilDone) {
    // The closure holds `self`, so the object stays alive until the work has run even if every
    // other owner drops it. When no shared_ptr owns the object, `self` is empty and nothing is
    // kept.
    std::shared_ptr<NSObject> self = weak_from_this().lock();
    platform::PerformOnMainThread([self, work = std::move(work)] { work(); }, waitUntilDone);
}

} // namespace platform
