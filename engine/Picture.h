// The revision of everything that reaches the drawn picture. Whatever changes drawn state (a node's
// transform, colour, texture, children; the camera, projection, orientation, scene or drawing view)
// bumps it, and the director draws a frame only when it moved since the last frame it drew. Drawn state
// is kept in Drawn<T> members, whose assignment bumps the revision, so a setter cannot forget to.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <utility>

namespace Limelight {

class Picture {
public:
    // Any thread. A frame that read the revision before this call draws again at the next frame.
    static void MarkChanged() noexcept { revision.fetch_add(1, std::memory_order_release); }
    // What a frame compares with the revision it last drew. Acquire: a frame that sees a mark sees the
    // change made before it, even when another thread made it.
    static std::uint64_t Revision() noexcept { return revision.load(std::memory_order_acquire); }

private:
    static inline std::atomic<std::uint64_t> revision{0};
};

// A value that the picture shows: assigning a different value marks the picture changed (a value without
// == marks at every assignment). Reads are plain. Main thread only, like the drawn state it holds.
template <typename T> class Drawn {
public:
    Drawn() = default;
    // Initial values mark nothing: a node not yet in a drawn tree changes no picture, and adding it marks.
    Drawn(T initial)
        : value(std::move(initial)) {}
    Drawn(const Drawn&) = delete;
    Drawn& operator=(const Drawn&) = delete;

    Drawn& operator=(T next) {
        if constexpr (std::equality_comparable<T>) {
            if (value == next) {
                return *this;
            }
        }
        value = std::move(next);
        Picture::MarkChanged();
        return *this;
    }

    const T& Get() const { return value; }
    operator const T&() const { return value; }
    const T* operator->() const { return &value; }

private:
    T value{};
};

} // namespace Limelight
