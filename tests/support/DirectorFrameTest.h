// Test fixture for the director's frames: the attached director on the manual clock, a tick timer that
// logs each tick and its delta, and scenes around recording nodes that log their draws, entries and exits.
#pragma once

#include "engine/Scene.h"
#include "engine/TickScheduler.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordingNode.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class DirectorFrameTest : public DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        ticks->Tick.Subscribe(
            [this](Limelight::TickScheduler::TickTimer&, const Limelight::TickEventArgs& args) {
                deltas.push_back(args.Delta());
                log->push_back("tick");
            });
        Limelight::TickScheduler::Shared().Schedule(ticks);
    }

    // A scene around a recording node named `name`.
    std::shared_ptr<Limelight::Scene> MakeScene(const std::string& name) {
        auto node = RecordingNode::Make(name, log);
        nodes.push_back(node);
        return Limelight::Scene::Create(node);
    }

    // Advances the clock by `frames` periods of the default frame timer (166,667 units of 100 ns each),
    // one period at a time so that no rounding adds up.
    void Frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.Advance(166'667e-7);
        }
    }

    ManualClock clock;
    std::shared_ptr<RecordingNode::Log> log = std::make_shared<RecordingNode::Log>();
    std::vector<std::shared_ptr<RecordingNode>> nodes;
    std::shared_ptr<Limelight::TickScheduler::TickTimer> ticks =
        std::make_shared<Limelight::TickScheduler::TickTimer>();
    std::vector<float> deltas;
};

} // namespace testsupport
