// Steps shared by the variant and shell tests: where the shell's buttons lie on the screen, running the
// launched toy until its interface shows, and choosing a variant through the description page.
#pragma once

#include "app/AppDelegate.h"
#include "engine/Scene.h"
#include "engine/base/ColorF.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace apptest {

namespace shell {

constexpr double Frame = 1.0 / 60;
constexpr double FlipTime = kelvane::AppDelegate::FlipDuration;

// Button centres in screen points (the info and help buttons' bounds are doubled around their centres).
constexpr platform::CGPoint InfoButton{22, 22};
constexpr platform::CGPoint HelpButton{298, 22};
constexpr platform::CGPoint NoSoundButton{298, 458};
constexpr platform::CGPoint Mark6Button{60, 260};
constexpr platform::CGPoint Mark7Button{160, 260};
constexpr platform::CGPoint MarkQButton{260, 260};
constexpr platform::CGPoint SupportButton{84, 430};
constexpr platform::CGPoint MakerButton{236, 430};

// From launch to the revealed interface with the first gadget running.
void RunUntilRevealed(testsupport::HeadlessApp& app);

// The info button, the flip to the page, the variant's button; returns once the new scene has entered
// and the flip back is over.
void ChooseVariant(testsupport::HeadlessApp& app, platform::CGPoint button);

// For a check of when threads and timers act rather than of what the screen shows: while it lives the
// director's frame timer is stopped, so the manual clock moves from one wake of a thread or another timer
// to the next instead of drawing a frame every 1/60 s on the way. The frames start again when it goes.
class WithoutFrames {
public:
    WithoutFrames();
    ~WithoutFrames();
    WithoutFrames(const WithoutFrames&) = delete;
    WithoutFrames& operator=(const WithoutFrames&) = delete;
};

// Every channel within a millionth.
::testing::AssertionResult ColorNear(const Limelight::Base::ColorF& actual,
                                     const Limelight::Base::ColorF& expected);

// A node's children, which only the node's own class hierarchy reads.
const std::vector<std::shared_ptr<Limelight::Base::Node>>& ChildrenOf(const Limelight::Base::Node& node);

// The layer inside a scene the delegate built.
template <typename T> std::shared_ptr<T> LayerOf(const std::shared_ptr<Limelight::Scene>& scene) {
    if (!scene || ChildrenOf(*scene).empty()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<T>(ChildrenOf(*scene).front());
}

} // namespace shell

} // namespace apptest
