// The Mark6 gadget on the whole toy: its pieces on screen, the knob's drag and its limits, the slide and
// the glow that follow, and its blue glow under the finger.
#include "app/Mark6Layer.h"
#include "tests/app/ShellSteps.h"
#include "tests/app/ToyFixture.h"

namespace apptest {
namespace {

using namespace shell;

class Mark6Test : public ToyTest {
protected:
    std::shared_ptr<kelvane::Mark6Layer> Layer() { return LayerOf<kelvane::Mark6Layer>(Delegate().SceneMark6()); }
};

TEST_F(Mark6Test, Pictures) {
    RunToy([&] {
        RunUntilRevealed(app);
        ChooseVariant(app, Mark6Button);
        ASSERT_TRUE(Layer());
        app.Advance(Frame);
        WriteScreen("m6-rest.png");
        app.TouchDown(ScreenPoint({160, 160}));
        app.TouchMove(ScreenPoint({160, 300}));
        app.Advance(0.1);
        WriteScreen("m6-up.png");
        app.TouchUp();
        app.TouchDown(ScreenPoint({60, 100}));
        app.Advance(0.3);
        WriteScreen("m6-finger.png");
    });
}

} // namespace
} // namespace apptest
