// The glow's per-frame cost: one update (emission, simulation, removal and the buffer upload) with 350
// live particles, the same as particles die and are replaced, and one draw of a steady glow as point
// sprites, finished so that the GL's work is counted.
#include "bench/AllocationCounter.h"
#include "bench/BenchGL.h"
#include "bench/BenchMain.h"
#include "bench/GlowCensus.h"
#include "engine/GlowParticleSystem.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr float Frame = 1.0f / 60.0f;
// The toy's lifetime under a finger low on the screen (pitch 1.0); the preset's variance stays.
constexpr float FingerLife = 0.6f;

// A glow whose particles live long enough that all 350 stay alive.
void FillForever(Limelight::GlowParticleSystem& glow) {
    glow.SetLife(1000);
    glow.SetLifeVar(0);
    while (!glow.IsFull()) {
        glow.Update(Frame);
    }
}

void RunUntilSteady(Limelight::GlowParticleSystem& glow) {
    for (int i = bench::FramesUntilSteady(glow); i > 0; --i) {
        glow.Update(Frame);
    }
}

void ReportAllocations(benchmark::State& state, std::size_t before) {
    state.counters["allocs_per_update"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void ReportParticles(benchmark::State& state, const Limelight::GlowParticleSystem& glow) {
    state.counters["particles"] = glow.ParticleCount();
    state.counters["on_screen"] = bench::ParticlesOnScreen(glow);
}

// Times one update a frame of a glow that prepare has filled.
void TimeUpdates(benchmark::State& state, void (*prepare)(Limelight::GlowParticleSystem&)) {
    bench::BenchGL gl;
    Limelight::GlowParticleSystem glow;
    prepare(glow);
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        glow.Update(Frame);
    }
    ReportAllocations(state, before);
    state.counters["particles"] = glow.ParticleCount();
}

void GlowUpdate350(benchmark::State& state) {
    TimeUpdates(state, FillForever);
}
BENCHMARK(GlowUpdate350);

// The preset as it runs in the toy: particles die and are replaced every frame.
void GlowUpdateSteadyState(benchmark::State& state) {
    TimeUpdates(state, RunUntilSteady);
}
BENCHMARK(GlowUpdateSteadyState);

// A glow as full as under a finger, drawn again and again: its particles stay where the last update put
// them.
void GlowDrawSteady(benchmark::State& state) {
    bench::BenchGL gl;
    Limelight::GlowParticleSystem glow;
    glow.SetLife(FingerLife);
    RunUntilSteady(glow);
    const int onScreen = bench::ParticlesOnScreen(glow);
    if (onScreen < bench::FullGlowShare * glow.TotalParticles()) {
        state.SkipWithError(("only " + std::to_string(onScreen) + " particles on screen").c_str());
        return;
    }
    // The first draw also builds the GL's program for this state and uploads the texture.
    glow.Visit();
    glFinish();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glow.Visit();
        glFinish();
    }
    ReportParticles(state, glow);
}
BENCHMARK(GlowDrawSteady);

} // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv);
}
