// One whole frame of the toy as it runs: the Mark7 gadget launched from the built bundle on the headless
// host with the manual clock, a finger down and the glow full (350 particles). The whole frame counts the
// frame timer's director frame (tick, scene switch check, visit, draw, present) and the composition of
// the screen; the engine frame counts the tick, visit and draw alone, whose allocations must be 0.
#include "app/AppDelegate.h"
#include "app/Main.h"
#include "app/Mark7Layer.h"
#include "app/ShakeController.h"
#include "bench/AllocationCounter.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TickScheduler.h"
#include "engine/TouchDispatcher.h"
#include "engine/support/EAGLView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/quartz/EAGLContext.h"
#include "platform/system/Clock.h"
#include "platform/uikit/UIApplication.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr double Frame = 1.0 / 60;

// The toy launched and revealed, a finger held in the lower screen and every glow particle alive.
class RunningToy {
public:
    RunningToy() {
        setenv("ALSOFT_DRIVERS", "null", 1);
        const char* bundle = std::getenv("GADGET_BUNDLE");
        const std::filesystem::path path = bundle ? bundle : GADGET_BUNDLE_DIR;
        std::filesystem::current_path(path);
        platform::NSBundle::SetMainBundlePath(path.string());
        platform::UIApplication::Shutdown();
        platform::NSRunLoop::MainRunLoop()->ClaimMainThread();
        platform::Clock::UseManual(platform::Clock::FromDate(2010, 6, 1, 12));
        host.Install();
        kelvane::RegisterClasses();
        context = std::make_shared<platform::EAGLContext>(platform::kEAGLRenderingAPIOpenGLES1);
        platform::EAGLContext::SetCurrentContext(context);
        auto application = platform::UIApplication::Launch({}, "AppDelegate", "MainWindow.json");
        host.Advance(0.2);
        host.TouchDown({60, 380});
        auto& delegate = dynamic_cast<kelvane::AppDelegate&>(*application->Delegate());
        layer = delegate.ViewController()->mark7Layer;
        // Long lives keep all 350 particles alive while the finger stays down.
        layer->Emitter()->SetLife(1000);
        layer->Emitter()->SetLifeVar(0);
        while (!layer->Emitter()->IsFull()) {
            host.Advance(Frame);
        }
    }
    ~RunningToy() {
        host.TouchUp();
        platform::UIApplication::Shutdown();
        // The shared instances would otherwise hold the gadget until the statics go, in no safe order.
        Limelight::Director::Shared().ResetForTesting();
        Limelight::TouchDispatcher::Shared().ResetForTesting();
        Limelight::TickScheduler::Shared().ResetForTesting();
        platform::EAGLContext::SetCurrentContext(nullptr);
        platform::Clock::UseReal();
    }

    platform::host::HeadlessHost host;
    std::shared_ptr<platform::EAGLContext> context;
    std::shared_ptr<kelvane::Mark7Layer> layer;
};

void ReportAllocations(benchmark::State& state, std::size_t before) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void Mark7WholeFrame(benchmark::State& state) {
    RunningToy toy;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        toy.host.Advance(Frame);
    }
    ReportAllocations(state, before);
    state.counters["particles"] = toy.layer->Emitter()->ParticleCount();
}
BENCHMARK(Mark7WholeFrame)->Unit(benchmark::kMicrosecond);

void Mark7EngineFrame(benchmark::State& state) {
    RunningToy toy;
    auto& director = Limelight::Director::Shared();
    director.OpenGLView()->MakeCurrent();
    const auto scene = director.RunningScene();
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Limelight::TickScheduler::Shared().Tick(float(Frame));
        glPushMatrix();
        director.ApplyOrientation();
        scene->Visit();
        glPopMatrix();
        glFinish();
    }
    ReportAllocations(state, before);
    state.counters["particles"] = toy.layer->Emitter()->ParticleCount();
}
BENCHMARK(Mark7EngineFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
