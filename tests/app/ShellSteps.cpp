// The shared steps of the variant and shell tests.
#include "tests/app/ShellSteps.h"

namespace apptest::shell {

namespace {

// Names the protected accessor through a derived class; the member pointer then reads any node.
struct ChildrenAccess : Limelight::Base::Node {
    static constexpr auto Children = &ChildrenAccess::Children;
};

} // namespace

const std::vector<std::shared_ptr<Limelight::Base::Node>>& ChildrenOf(const Limelight::Base::Node& node) {
    return (node.*ChildrenAccess::Children)();
}

void RunUntilRevealed(testsupport::HeadlessApp& app) {
    app.Advance(0.1 + Frame);
}

void ChooseVariant(testsupport::HeadlessApp& app, platform::CGPoint button) {
    app.Tap(InfoButton);
    app.Advance(FlipTime);
    app.Tap(button);
    app.Advance(FlipTime + Frame);
}

} // namespace apptest::shell
