// One whole frame of the toy as it runs: the Mark7 gadget launched from the built bundle on the headless
// host with the manual clock, a finger held low on the screen and the glow steady at the lifetimes the
// toy gives it there. The whole frame is the host's frame: the director's frame (tick, scene switch check,
// visit, draw, read-back into the layer) and the composition of the screen; the engine frame is the
// director's frame alone. A closing line gives the ratio of the two.
#include "app/AppDelegate.h"
#include "app/Main.h"
#include "app/Mark7Layer.h"
#include "app/ShakeController.h"
#include "bench/AllocationCounter.h"
#include "bench/BenchMain.h"
#include "bench/GlowCensus.h"
#include "engine/Director.h"
#include "engine/GlowParticleSystem.h"
#include "engine/Scene.h"
#include "engine/TickScheduler.h"
#include "engine/TouchDispatcher.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/quartz/EAGLContext.h"
#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/uikit/UIApplication.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr double Frame = 1.0 / 60;

// The toy launched and revealed, a finger held in the lower screen and the glow steady.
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
        for (int i = bench::FramesUntilSteady(Glow()); i > 0; --i) {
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

    const Limelight::GlowParticleSystem& Glow() const { return *layer->Emitter(); }

    platform::host::HeadlessHost host;
    std::shared_ptr<platform::EAGLContext> context;
    std::shared_ptr<kelvane::Mark7Layer> layer;
};

// Times `frame` over the benchmark's iterations with the toy running. A frame that fails only writes a
// console line (the director goes on with the next one), so any console line fails the benchmark, as
// does a glow that is not full on screen at the end.
template <typename Step> void TimeFrames(benchmark::State& state, RunningToy& toy, Step frame) {
    std::string console;
    const std::size_t before = bench::AllocationCount();
    {
        platform::Console::Capture capture([&console](const std::string& line) {
            if (console.empty()) {
                console = line;
            }
        });
        for (auto _ : state) {
            frame();
        }
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
    const auto& glow = toy.Glow();
    const int onScreen = bench::ParticlesOnScreen(glow);
    state.counters["particles"] = glow.ParticleCount();
    state.counters["on_screen"] = onScreen;
    if (!console.empty()) {
        state.SkipWithError(("a frame wrote to the console: " + console).c_str());
    } else if (onScreen < bench::FullGlowShare * glow.TotalParticles()) {
        state.SkipWithError(("only " + std::to_string(onScreen) + " particles on screen").c_str());
    }
}

void Mark7WholeFrame(benchmark::State& state) {
    RunningToy toy;
    TimeFrames(state, toy, [&toy] { toy.host.Advance(Frame); });
}
BENCHMARK(Mark7WholeFrame)->Unit(benchmark::kMicrosecond);

// The director's frame as the frame timer runs it, with the clock moved on by one frame first.
void Mark7EngineFrame(benchmark::State& state) {
    RunningToy toy;
    auto& director = Limelight::Director::Shared();
    const std::int64_t frameTicks = platform::Clock::FromSeconds(Frame);
    TimeFrames(state, toy, [&director, frameTicks] {
        platform::Clock::Advance(frameTicks);
        director.MainLoop();
    });
}
BENCHMARK(Mark7EngineFrame)->Unit(benchmark::kMicrosecond);

// The wall time of a whole frame over that of the engine frame: what the platform's composition adds.
void PrintRatio(const bench::Runs& runs) {
    const benchmark::BenchmarkReporter::Run* whole = nullptr;
    const benchmark::BenchmarkReporter::Run* engine = nullptr;
    for (const auto& run : runs) {
        if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration || run.error_occurred) {
            continue;
        }
        const std::string name = run.run_name.function_name;
        if (name == "Mark7WholeFrame" && !whole) {
            whole = &run;
        } else if (name == "Mark7EngineFrame" && !engine) {
            engine = &run;
        }
    }
    if (whole && engine && engine->GetAdjustedRealTime() > 0) {
        std::cout << "Mark7WholeFrame / Mark7EngineFrame (wall time): " << std::fixed << std::setprecision(2)
                  << whole->GetAdjustedRealTime() / engine->GetAdjustedRealTime() << '\n';
    }
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, PrintRatio);
}
