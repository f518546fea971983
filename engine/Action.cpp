// The root action's defaults and its text form.
#include "engine/Action.h"

#include "engine/Node.h"
#include "platform/system/Errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace Limelight {

namespace {

// Demangles through the C++ ABI's call. When that fails (nonzero status or null result), the raw
// mangled name stands instead. Freeing a null result is a no-op.
std::string ClassName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

} // namespace

// typeid on *this gives the dynamic type, so a derived action names its own class. The tag prints
// as a signed decimal, -1 until set.
std::string Action::ToString() const {
    return "<" + ClassName(typeid(*this)) + " | Tag = " + std::to_string(tag) + ">";
}

void Action::Update(float) {}

void Action::Step(float) {}

bool Action::IsDone() const {
    return true;
}

// Derived actions call this from Start and Update instead of dereferencing Target() themselves.
Base::Node& Action::RequireTarget(const char* caller) const {
    if (target == nullptr) {
        throw platform::InvalidOperationException(std::string(caller) +
                                                  ": the action has no target; run it on a node first");
    }
    return *target;
}

} // namespace Limelight
