// The shared steps of the variant and shell tests.
#include "tests/app/ShellSteps.h"

#include "engine/Director.h"

#include <cmath>
#include <string>

namespace apptest::shell {

namespace {

// Names the protected accessor through a derived class; the member pointer then reads any node.
struct ChildrenAccess : Limelight::Base::Node {
    static constexpr auto Children = &ChildrenAccess::Children;
};

} // namespace

// Takes the node by const reference and reads its children through the member pointer, so no cast
// and no subclass of the node's real type are needed; the reference is whatever the node's
// accessor returns, with no copy made here.
const std::vector<std::shared_ptr<Limelight::Base::Node>>& ChildrenOf(const Limelight::Base::Node& node) {
    return (node.*ChildrenAccess::Children)();
}

::testing::AssertionResult ColorNear(const Limelight::Base::ColorF& actual,
                                     const Limelight::Base::ColorF& expected) {
    const auto text = [](const Limelight::Base::ColorF& c) {
        return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
               std::to_string(c.a) + ")";
    };
    // Each channel is compared on its own with an absolute bound, not a relative one: red 0.5
    // against 0.5000005 passes, 0.5 against 0.501 fails. A difference of exactly 1e-6 fails.
    const bool near = std::abs(actual.r - expected.r) < 1e-6f && std::abs(actual.g - expected.g) < 1e-6f &&
                      std::abs(actual.b - expected.b) < 1e-6f && std::abs(actual.a - expected.a) < 1e-6f;
    if (near) {
        return ::testing::AssertionSuccess();
    }
    // std::to_string writes six decimals, so a failure reads like "colour (1.000000, 0.000000,
    // 0.000000, 1.000000), expected …".
    return ::testing::AssertionFailure() << "colour " << text(actual) << ", expected " << text(expected);
}

WithoutFrames::WithoutFrames() {
    // Only the frame timer stops; the clock, threads and other timers go on, and the destructor
    // starts the timer again even when a failed assertion leaves the scope early.
    Limelight::Director::Shared().StopAnimation();
}

WithoutFrames::~WithoutFrames() {
    Limelight::Director::Shared().StartAnimation();
}

void RunUntilRevealed(testsupport::HeadlessApp& app) {
    // About 0.1167 s: the 0.1 s to the reveal and one frame more.
    app.Advance(0.1 + Frame);
}

void ChooseVariant(testsupport::HeadlessApp& app, platform::CGPoint button) {
    app.Tap(InfoButton);
    // The description page takes its buttons only after the forward flip is over.
    app.Advance(FlipTime);
    app.Tap(button);
    // The extra frame is the one on which the director switches to the new scene, so the caller
    // finds it running.
    app.Advance(FlipTime + Frame);
}

} // namespace apptest::shell
