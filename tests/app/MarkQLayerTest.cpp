// The MarkQ gadget on the whole toy.
#include "app/MarkQLayer.h"
#include "tests/app/ShellSteps.h"
#include "tests/app/ToyFixture.h"

namespace apptest {
namespace {

using namespace shell;

class MarkQTest : public ToyTest {
protected:
    std::shared_ptr<kelvane::MarkQLayer> Layer() { return LayerOf<kelvane::MarkQLayer>(Delegate().SceneMarkQ()); }
};

TEST_F(MarkQTest, Pictures) {
    RunToy([&] {
        RunUntilRevealed(app);
        ChooseVariant(app, MarkQButton);
        ASSERT_TRUE(Layer());
        Layer()->BlinkLamp()->SetVisible(true);
        app.Advance(Frame);
        WriteScreen("mq-rest.png");
        app.Tap(ScreenPoint({192, 292}));
        app.Tap(ScreenPoint({133, 232}));
        app.Advance(0.3);
        WriteScreen("mq-down-beam.png");
        app.TouchDown(ScreenPoint({60, 100}));
        app.Advance(0.3);
        WriteScreen("mq-finger-red.png");
    });
}

} // namespace
} // namespace apptest
