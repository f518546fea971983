// The glow's per-frame cost: one update (emission, simulation, removal and the buffer upload) with 350
// live particles, and one draw of them as point sprites, finished so that the GL's work is counted.
#include "bench/AllocationCounter.h"
#include "bench/BenchGL.h"
#include "engine/GlowParticleSystem.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float Frame = 1.0f / 60.0f;

// A glow whose particles live long enough that all 350 stay alive.
void FillForever(Limelight::GlowParticleSystem& glow) {
    glow.SetLife(1000);
    glow.SetLifeVar(0);
    while (!glow.IsFull()) {
        glow.Update(Frame);
    }
}

void ReportAllocations(benchmark::State& state, std::size_t before) {
    state.counters["allocs_per_update"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void GlowUpdate350(benchmark::State& state) {
    bench::BenchGL gl;
    Limelight::GlowParticleSystem glow;
    FillForever(glow);
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        glow.Update(Frame);
    }
    ReportAllocations(state, before);
    state.counters["particles"] = glow.ParticleCount();
}
BENCHMARK(GlowUpdate350);

// The preset as it runs in the toy: particles die and are replaced every frame.
void GlowUpdateSteadyState(benchmark::State& state) {
    bench::BenchGL gl;
    Limelight::GlowParticleSystem glow;
    for (int i = 0; i < 120; ++i) {
        glow.Update(Frame);
    }
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        glow.Update(Frame);
    }
    ReportAllocations(state, before);
    state.counters["particles"] = glow.ParticleCount();
}
BENCHMARK(GlowUpdateSteadyState);

void GlowDraw350(benchmark::State& state) {
    bench::BenchGL gl;
    Limelight::GlowParticleSystem glow;
    FillForever(glow);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glow.Visit();
        glFinish();
    }
    state.counters["particles"] = glow.ParticleCount();
}
BENCHMARK(GlowDraw350);

} // namespace

BENCHMARK_MAIN();
