// The one owner of a name from a C API that hands out integer names in batches (GL textures and buffers,
// AL sources and buffers): move-only, the name deleted exactly once when the owner goes, also when a
// load fails half way. Generic over the API's size and name types, so no API header is needed here.
#pragma once

#include <utility>

namespace Limelight::Support {

namespace Detail {
template <class Function> struct NameFunctionTraits;
template <class Size, class Name> struct NameFunctionTraits<void (*)(Size, Name*)> {
    using SizeType = Size;
    using NameType = Name;
};
} // namespace Detail

// `GenNames` and `DeleteNames` are functions (not pointers read at run time) of the shape
// void(Size count, Name* names) and void(Size count, const Name* names).
template <auto GenNames, auto DeleteNames> class ResourceName {
public:
    using SizeType = typename Detail::NameFunctionTraits<decltype(GenNames)>::SizeType;
    using NameType = typename Detail::NameFunctionTraits<decltype(GenNames)>::NameType;

    // No object (name 0).
    ResourceName() noexcept = default;
    // A new name. Needs a current context.
    static ResourceName Generate() {
        NameType name = 0;
        GenNames(SizeType(1), &name);
        return ResourceName(name);
    }

    ~ResourceName() { Reset(); }
    ResourceName(const ResourceName&) = delete;
    ResourceName& operator=(const ResourceName&) = delete;
    ResourceName(ResourceName&& other) noexcept
        : name(std::exchange(other.name, 0)) {}
    ResourceName& operator=(ResourceName&& other) noexcept {
        if (this != &other) {
            Reset();
            name = std::exchange(other.name, 0);
        }
        return *this;
    }

    NameType Name() const noexcept { return name; }
    explicit operator bool() const noexcept { return name != 0; }

    // Deletes the object (if any) now; the handle is empty afterwards.
    void Reset() noexcept {
        if (name != 0) {
            DeleteNames(SizeType(1), &name);
            name = 0;
        }
    }

private:
    explicit ResourceName(NameType name) noexcept
        : name(name) {}

    NameType name = 0;
};

} // namespace Limelight::Support
