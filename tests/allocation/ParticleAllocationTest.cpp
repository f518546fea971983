// A steady-state particle update allocates nothing. The test program links the allocation counter, a
// pass-through to malloc that counts the calls made on each thread.
#include "tests/engine/ParticleTestSupport.h"

#include "bench/AllocationCounter.h"
#include "engine/TickScheduler.h"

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

    const std::size_t before = bench::AllocationCount();
    for (int i = 0; i < 120; ++i) {
        scheduler.Tick(1.0f / 60.0f); // emission, simulation, removal and upload through the timer
        glow->Update(1.0f / 60.0f);   // and directly
    }
    const std::size_t made = bench::AllocationCount() - before;
    EXPECT_EQ(made, 0u);

    // The counter does see allocations: the check above is not vacuous.
    const std::size_t probe = bench::AllocationCount();
    int* volatile seen = new int(1);
    delete seen;
    EXPECT_EQ(bench::AllocationCount(), probe + 1);
    glow->OnExit();
}

} // namespace
