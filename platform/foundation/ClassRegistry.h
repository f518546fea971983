// The classes an interface file or UIApplicationMain may name, registered by name with a factory, as
// the phone's object runtime knows its classes by name.
#pragma once

#include "platform/foundation/NSObject.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace platform::ClassRegistry {

using Factory = std::function<std::shared_ptr<NSObject>()>;

} // namespace platform::ClassRegistry

namespace platform {

// What an interface file hands to a class it makes (the phone's initWithCoder:). A class with a
// constructor taking it is made through that constructor, others through their default constructor.
struct NSCoder {
    std::string file;
};

} // namespace platform

namespace platform::ClassRegistry {

// Registering a name again for the same C++ type does nothing; for another type it raises
// InvalidOperationException, since the first registration would be silently lost.
void Register(const std::string& name, const std::type_info& type, Factory factory);
bool IsRegistered(const std::string& name);
// A new object of the class registered as `name`; ArgumentException when none is.
std::shared_ptr<NSObject> Create(const std::string& name);

template <typename T> void Register(const std::string& name) {
    Register(name, typeid(T), [] {
        if constexpr (std::is_constructible_v<T, const NSCoder&>) {
            return std::static_pointer_cast<NSObject>(std::make_shared<T>(NSCoder{}));
        } else {
            return std::static_pointer_cast<NSObject>(std::make_shared<T>());
        }
    });
}

} // namespace platform::ClassRegistry
