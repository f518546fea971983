// A steady-state particle update allocates nothing. This file replaces the global operator new for the
// whole test program with a pass-through to malloc that counts the calls made on each thread; only the
// test below reads the count.
#include "tests/engine/ParticleTestSupport.h"

#include "engine/TickScheduler.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t allocations = 0;

void* Allocate(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

class ParticleAllocationTest : public particletest::ParticleGLTest {};

TEST_F(ParticleAllocationTest, SteadyStateUpdatesAllocateNothing) {
    auto glow = std::make_shared<Limelight::GlowParticleSystem>();
    auto& scheduler = Limelight::TickScheduler::Shared();
    glow->OnEnter();
    // Warm up: the scheduler takes the timer in, the pool fills and particles start dying.
    for (int i = 0; i < 90; ++i) {
        scheduler.Tick(1.0f / 60.0f);
    }
    ASSERT_GT(glow->ParticleCount(), 300);

    const std::size_t before = allocations;
    for (int i = 0; i < 120; ++i) {
        scheduler.Tick(1.0f / 60.0f); // emission, simulation, removal and upload through the timer
        glow->Update(1.0f / 60.0f);   // and directly
    }
    const std::size_t made = allocations - before;
    EXPECT_EQ(made, 0u);

    // The counter does see allocations: the check above is not vacuous.
    const std::size_t probe = allocations;
    int* volatile seen = new int(1);
    delete seen;
    EXPECT_EQ(allocations, probe + 1);
    glow->OnExit();
}

} // namespace
