// A scene-graph node for tests that writes what happens to it into a shared log: its draws (with the
// model-view matrix current at that moment), its entry and its exit, and can run a hook from any of them.
#pragma once

#include "engine/Node.h"
#include "engine/support/GLES.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class RecordingNode : public Limelight::Base::Node {
public:
    using Log = std::vector<std::string>;

    RecordingNode(std::string name, std::shared_ptr<Log> log)
        : name(std::move(name))
        , log(std::move(log)) {}

    static std::shared_ptr<RecordingNode> Make(std::string name, std::shared_ptr<Log> log) {
        return std::make_shared<RecordingNode>(std::move(name), std::move(log));
    }

    void Draw() override {
        glGetFloatv(GL_MODELVIEW_MATRIX, drawMatrix.data());
        ++drawCount;
        log->push_back(name);
        if (onDraw) {
            onDraw();
        }
    }

    // A recording node draws every frame unless told otherwise, so that frame tests see every frame's
    // order; tests of which frames draw switch it off.
    bool DrawsEveryFrame() const override { return drawsEveryFrame; }

    // Logged once the base entry is done, so the order is the order in which nodes start running.
    void OnEnter() override {
        Node::OnEnter();
        log->push_back("enter " + name + ParentState());
        if (onEnter) {
            onEnter();
        }
    }

    // Logged before the base exit runs.
    void OnExit() override {
        log->push_back("exit " + name + ParentState());
        Node::OnExit();
        if (onExit) {
            onExit();
        }
    }

    std::size_t ChildCount() const { return Children().size(); }

    std::string name;
    std::shared_ptr<Log> log;
    std::function<void()> onDraw;
    std::function<void()> onEnter;
    std::function<void()> onExit;
    // The model-view matrix at the last draw.
    std::array<GLfloat, 16> drawMatrix{};
    int drawCount = 0;
    bool drawsEveryFrame = true;

private:
    std::string ParentState() const {
        auto p = Parent();
        if (p == nullptr) {
            return "";
        }
        return p->IsRunning() ? " (parent running)" : " (parent not running)";
    }
};

} // namespace testsupport
