// The class table, guarded by a lock since registration may happen from static initialisers.
#include "platform/foundation/ClassRegistry.h"

#include "platform/system/Errors.h"

#include <map>
#include <mutex>
#include <typeindex>

namespace platform::ClassRegistry {

namespace {

// The type is kept so that a repeated name can be told apart: the same type again is harmless,
// another type is a conflict.
struct Class {
    std::type_index type;
    Factory factory;
};

// Both the lock and the table are function-local statics, made on first use. A static initialiser
// in another file can therefore register before this file's own statics would exist.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, Class>& Classes() {
    static std::map<std::string, Class> classes;
    return classes;
}

} // namespace

void Register(const std::string& name, const std::type_info& type, Factory factory) {
    if (!factory) {
        throw ArgumentNullException("factory", "ClassRegistry::Register: the factory for '" + name +
                                                   "' is an empty function");
    }
    std::lock_guard guard(Lock());
    auto it = Classes().find(name);
    if (it != Classes().end()) {
        if (it->second.type != std::type_index(type)) {
            throw InvalidOperationException("ClassRegistry: the name '" + name +
                                            "' is registered already, for another type than " +
                                            TypeNameOf(type));
        }
        // The first factory is kept and the new one is dropped.
        return;
    }
    Classes().emplace(name, Class{std::type_index(type), std::move(factory)});
}

bool IsRegistered(const std::string& name) {
    std::lock_guard guard(Lock());
    return Classes().count(name) != 0;
}

std::shared_ptr<NSObject> Create(const std::string& name) {
    Factory factory;
    {
        std::lock_guard guard(Lock());
        auto it = Classes().find(name);
        if (it == Classes().end()) {
            throw ArgumentException("ClassRegistry: no class is registered as '" + name + "'", "name");
        }
        // The factory is copied and run after the lock is released, so a factory that itself
        // registers or creates classes does not deadlock on the non-recursive mutex.
        factory = it->second.factory;
    }
    return factory();
}

} // namespace platform::ClassRegistry
