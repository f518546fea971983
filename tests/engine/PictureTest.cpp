// Which frames draw: after every kind of change that reaches the picture, the next frame clears, draws
// and presents; after none, a frame does none of that (its ticks still run). A frame's clear is seen by
// a marker colour painted into the drawing view's framebuffer, its draws by recording nodes, its present
// by the layer's count of pictures.
#include "engine/Picture.h"

#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/PointParticleSystem.h"
#include "engine/Scene.h"
#include "engine/Texture2D.h"
#include "engine/TextureNode.h"
#include "engine/support/EAGLView.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/quartz/CAEAGLLayer.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectorFrameTest.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using Limelight::Director;
using Limelight::Scene;
using Limelight::Base::Color;
using Limelight::Base::ColorF;
using Limelight::Base::Node;
using testsupport::RecordingNode;

// Each call builds a new 16 by 16 opaque image of one colour and wraps it in its own Texture2D, so
// the "Texture" case hands the sprite a texture object distinct from the one it had.
std::shared_ptr<Limelight::Texture2D> SolidTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::make_shared<Limelight::Texture2D>(platform::UIImage::ImageWithCGImage(
        testsupport::SolidImage(16, 16, platform::kCGImageAlphaPremultipliedLast, {r, g, b, 255})));
}

// What one frame did.
struct FrameSeen {
    bool cleared = false;
    bool drew = false;
    bool presented = false;

    // A frame that only partly drew fails both All and None, so the tests also catch a frame that
    // clears without presenting or draws without clearing.
    bool All() const { return cleared && drew && presented; }
    bool None() const { return !cleared && !drew && !presented; }
};

// Used by the failure messages that stream a FrameSeen, so a failed expectation shows all three
// flags.
std::ostream& operator<<(std::ostream& out, const FrameSeen& seen) {
    return out << "cleared " << seen.cleared << ", drew " << seen.drew << ", presented " << seen.presented;
}

// The scene every case starts from: a recording node at the root with a sprite, a colour layer, an
// emitter that emits nothing yet and a node whose draw does not depend on time yet.
struct World {
    // Logs under "probe"; OneFrame counts those entries to tell whether a frame drew.
    std::shared_ptr<RecordingNode> root;
    std::shared_ptr<Limelight::Base::TextureNode> sprite;
    std::shared_ptr<Limelight::Texture2D> texture;
    std::shared_ptr<Limelight::ColorLayer> layer;
    std::shared_ptr<Limelight::PointParticleSystem> emitter;
    // Logs under "time" rather than "probe", so its own draws never count as the frame drawing.
    std::shared_ptr<RecordingNode> timeNode;
    // Kept so the "DrawingViewAttachedAgain" case can attach the director to the same host view
    // again.
    std::shared_ptr<platform::UIView> host;
    std::shared_ptr<RecordingNode::Log> log;
};

class PictureTest : public testsupport::DirectorFrameTest {
protected:
    void SetUp() override {
        DirectorFrameTest::SetUp();
        // The change lambdas get only a World, so the fixture's host and log are copied in for the
        // cases that need them.
        world.host = host;
        world.log = log;
        world.root = RecordingNode::Make("probe", log);
        // Off so the recording root alone does not make every frame draw; the quiet-frame
        // expectations depend on it.
        world.root->drawsEveryFrame = false;
        world.texture = SolidTexture(255, 0, 0);
        world.sprite = std::make_shared<Limelight::Base::TextureNode>();
        world.sprite->SetTexture(world.texture);
        world.sprite->SetPosition(160, 240);
        world.root->AddChild(world.sprite);
        world.layer = std::make_shared<Limelight::ColorLayer>(Color{0, 0, 255, 255}, 50, 50);
        world.root->AddChild(world.layer);
        // No emission rate is set here, so the emitter holds no particles until a case or test
        // sets one.
        world.emitter = std::make_shared<Limelight::PointParticleSystem>(20);
        world.emitter->SetTexture(SolidTexture(255, 255, 255));
        world.emitter->SetBlendAdditive(true);
        world.emitter->SetDuration(-1);
        world.emitter->SetLife(0.5f);
        world.emitter->SetStartSize(8);
        world.emitter->SetEndSize(-1);
        world.emitter->SetStartColor(ColorF(0, 1, 0, 1));
        world.emitter->SetEndColor(ColorF(0, 1, 0, 1));
        world.emitter->SetPosition(100, 100);
        world.root->AddChild(world.emitter);
        world.timeNode = RecordingNode::Make("time", log);
        world.timeNode->drawsEveryFrame = false;
        world.root->AddChild(world.timeNode);
        Director().RunWithScene(Scene::Create(world.root));
        // Two frames run before any test frame; every parameterised case then asserts that one
        // more frame does nothing at all.
        Frames(2);
    }

    // Paints the marker, runs one frame on the clock and reports what it did to the drawing view.
    FrameSeen OneFrame() {
        const std::shared_ptr<Limelight::Support::EAGLView> view = Director().OpenGLView();
        // GL calls go to the current context, so the view's own context must be current before the
        // marker is painted into its framebuffer.
        view->MakeCurrent();
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The clear colour goes back to black once the marker is painted; the redraw check in the
        // particle test expects a black background.
        glClearColor(0, 0, 0, 1);
        // The present count and the probe draw count are taken before the frame, and the frame is
        // judged by whether each one changes, not by its value.
        const std::uint64_t presents = Presents();
        const auto draws = std::count(log->begin(), log->end(), "probe");
        Frames(1);
        FrameSeen seen;
        // Made current again before reading pixels, because the read goes to whatever context is
        // current after the frame.
        view->MakeCurrent();
        // A corner that nothing in the scene covers: the marker stays there unless the frame cleared.
        seen.cleared = ReadPixel(300, 10) != testsupport::Rgba{255, 0, 255, 255};
        // Counts entries named "probe", which also covers the new root that the "NewScene" case
        // makes on the same log.
        seen.drew = std::count(log->begin(), log->end(), "probe") != draws;
        seen.presented = Presents() != presents;
        return seen;
    }

    // The layer's contents generation is read through a callback; if the callback never runs the
    // result stays 0.
    static std::uint64_t Presents() {
        std::uint64_t generation = 0;
        std::static_pointer_cast<platform::CAEAGLLayer>(Director::Shared().OpenGLView()->Layer())
            ->ReadContents(
                [&](const platform::CAEAGLLayer::Contents& contents) { generation = contents.generation; });
        return generation;
    }

    World world;
};

TEST_F(PictureTest, FramesWithoutAChangeStillTickButNeitherClearDrawNorPresent) {
    // Emptied so that the count of "tick" entries covers only these three frames: one tick each,
    // although none of them draws.
    log->clear();
    for (int i = 0; i < 3; ++i) {
        const FrameSeen seen = OneFrame();
        EXPECT_TRUE(seen.None()) << "frame " << i << ": " << seen;
    }
    EXPECT_EQ(std::count(log->begin(), log->end(), "tick"), 3);
}

TEST_F(PictureTest, TheLastShownParticleGoingDrawsOnceMoreAndThenTheFramesRest) {
    // With a rate of 100 and a life of half a second, particles are on screen for each of the next
    // frames.
    world.emitter->SetEmissionRate(100);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(OneFrame().All()) << "frame " << i << " with particles shown";
    }
    world.emitter->StopSystem();
    // Every particle lives half a second: it is gone well within a second of frames.
    int drawn = 0;
    // Capped at 60 frames so that particles which never die fail the assertion below instead of
    // looping forever.
    while (world.emitter->ParticleCount() > 0 && drawn < 60) {
        EXPECT_TRUE(OneFrame().All()) << "a frame while particles live";
        ++drawn;
    }
    ASSERT_EQ(world.emitter->ParticleCount(), 0);
    // The frame in which the count fell to zero ran inside the loop and drew; this one after it
    // should do nothing.
    const FrameSeen afterLast = OneFrame();
    EXPECT_TRUE(afterLast.None()) << afterLast;
    // The marker is still there at the emitter's position, since this frame neither cleared nor
    // drew.
    EXPECT_EQ(ReadPixel(100, 100), (testsupport::Rgba{255, 0, 255, 255}));
    // The picture it kept is the one without particles.
    Director().RedrawForTesting();
    // Forcing a redraw shows plain black where the particles were.
    EXPECT_EQ(ReadPixel(100, 100), (testsupport::Rgba{0, 0, 0, 255}));
}

struct ChangeCase {
    const char* name;
    std::function<void(World&)> change;
    // Whether the first frame after the change draws, and whether the one after that draws too.
    bool drawsNext = true;
    // The defaults describe most rows: exactly one frame draws after the change, and the frames
    // then rest.
    bool drawsOnward = false;
};

// Lets gtest print a parameter by its name alone, since the std::function member cannot be
// printed.
void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class PictureChangeTest : public PictureTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PictureChangeTest, TheFrameAfterItDrawsAsItShould) {
    const ChangeCase& c = GetParam();
    const FrameSeen before = OneFrame();
    // A quiet frame first, so that any drawing seen afterwards comes from the change alone.
    ASSERT_TRUE(before.None()) << "a frame before the change: " << before;
    c.change(world);
    const FrameSeen next = OneFrame();
    if (c.drawsNext) {
        EXPECT_TRUE(next.All()) << "the frame after the change: " << next;
    } else {
        EXPECT_TRUE(next.None()) << "the frame after the change: " << next;
    }
    const FrameSeen onward = OneFrame();
    if (c.drawsOnward) {
        EXPECT_TRUE(onward.All()) << "the second frame after the change: " << onward;
    } else {
        EXPECT_TRUE(onward.None()) << "the second frame after the change: " << onward;
    }
}

// Each row changes one thing the picture shows, through the call that the engine or the toy makes.
const ChangeCase ChangeCases[] = {
    {"Position", [](World& w) { w.sprite->SetPosition(170, 240); }},
    {"Rotation", [](World& w) { w.sprite->SetRotation(30); }},
    {"ScaleX", [](World& w) { w.sprite->SetScaleX(2); }},
    {"ScaleY", [](World& w) { w.sprite->SetScaleY(2); }},
    {"Scale", [](World& w) { w.sprite->SetScale(3); }},
    {"AnchorPoint",
     [](World& w) {
         w.sprite->SetAnchorPoint({0, 0});
     }},
    {"AnchorPointInPixels",
     [](World& w) {
         w.sprite->SetAnchorPointInPixels({2, 2});
     }},
    {"RelativeAnchorPoint", [](World& w) { w.sprite->SetRelativeAnchorPoint(false); }},
    {"ContentSize",
     [](World& w) {
         w.sprite->SetContentSize({20, 20});
     }},
    {"Hidden", [](World& w) { w.sprite->SetVisible(false); }},
    {"HiddenByAnotherThread",
     [](World& w) {
         // The visibility changes on another thread, and the join finishes it before the frame
         // runs; the frame must still see it.
         std::thread writer([sprite = w.sprite] { sprite->SetVisible(false); });
         writer.join();
     }},
    {"Opacity", [](World& w) { w.sprite->SetOpacity(128); }},
    {"Colour",
     [](World& w) {
         w.sprite->SetColor({255, 255, 0, 255});
     }},
    {"BlendFunction",
     [](World& w) {
         w.sprite->SetBlendFunc({GL_SRC_ALPHA, GL_ONE});
     }},
    {"Texture", [](World& w) { w.sprite->SetTexture(SolidTexture(0, 255, 0)); }},
    {"TextureRectangle", [](World& w) { w.texture->SetMaxS(w.texture->MaxS() / 2); }},
    {"TextureFilter",
     [](World& w) {
         // A full parameter set with linear filters and clamped wrapping replaces the texture's
         // parameters, though the image stays the same.
         Limelight::TextureParameters linear;
         linear.SetMinFilter(GL_LINEAR);
         linear.SetMagFilter(GL_LINEAR);
         linear.SetWrapS(GL_CLAMP_TO_EDGE);
         linear.SetWrapT(GL_CLAMP_TO_EDGE);
         w.texture->SetTexParameters(linear);
     }},
    {"LayerColour",
     [](World& w) {
         // Half-transparent white, so both the colour and the opacity of the layer change.
         w.layer->SetColor({255, 255, 255, 128});
     }},
    {"LayerSize",
     [](World& w) {
         w.layer->SetContentSize({60, 40});
     }},
    {"ChildAdded", [](World& w) { w.root->AddChild(std::make_shared<Node>(), 5); }},
    {"ChildAddedBehind", [](World& w) { w.sprite->AddChild(std::make_shared<Node>(), -1); }},
    {"Camera", [](World& w) { w.sprite->Camera().SetDirty(true); }},
    {"ParticlesShown", [](World& w) { w.emitter->SetEmissionRate(100); }, true, true},
    {"ParticleBlendFunction", [](World& w) { w.emitter->SetBlendAdditive(false); }},
    {"ParticleTexture", [](World& w) { w.emitter->SetTexture(SolidTexture(0, 0, 255)); }},
    {"Orientation",
     [](World&) {
         // A device orientation other than the one the director starts in.
         Director::Shared().SetDeviceOrientation(Limelight::DeviceOrientation::PortraitUpsideDown);
     }},
    {"Projection", [](World&) { Director::Shared().Set3DProjection(); }},
    {"NewScene",
     [](World& w) {
         // The new root also logs under "probe" into the shared log and does not draw every frame,
         // so OneFrame still sees its draws and the frame after it can rest.
         auto probe = RecordingNode::Make("probe", w.log);
         probe->drawsEveryFrame = false;
         Director::Shared().ReplaceScene(Scene::Create(probe));
     }},
    {"DrawingViewResized",
     [](World&) {
         // A height of 400 instead of the window's 480.
         Director::Shared().OpenGLView()->SetFrame({0, 0, 320, 400});
     }},
    {"DrawingViewBuffersMadeAgain",
     [](World&) {
         // The drawing view's framebuffer is destroyed and made again with no other change.
         const auto view = Director::Shared().OpenGLView();
         view->DestroyFramebuffer();
         view->CreateFramebuffer();
     }},
    {"DrawingViewAttachedAgain",
     [](World& w) {
         // The drawing view leaves its superview and the director is attached again to the host
         // that the fixture kept.
         Director::Shared().OpenGLView()->RemoveFromSuperview();
         Director::Shared().AttachInView(w.host);
     }},
    {"NodeDrawsEveryFrame", [](World& w) { w.timeNode->drawsEveryFrame = true; }, true, true},
    // Changes that do not reach the picture.
    {"SamePosition", [](World& w) { w.sprite->SetPosition(w.sprite->Position()); }, false},
    {"Tag", [](World& w) { w.sprite->SetTag(7); }, false},
    {"TransparentParticlesUnderAdditiveBlending",
     [](World& w) {
         // The alpha is zero at the start and everything is zero at the end, so under additive
         // blending these particles add nothing; they are emitted, yet no frame should draw.
         w.emitter->SetStartColor(ColorF(0, 1, 0, 0));
         w.emitter->SetEndColor(ColorF(0, 0, 0, 0));
         w.emitter->SetEmissionRate(100);
     },
     false},
    {"NodeDrawingEveryFrameButHidden",
     [](World& w) {
         // Hidden first, so a node that draws every frame still leaves the frames at rest after
         // the one that shows the visibility change.
         w.timeNode->SetVisible(false);
         w.timeNode->drawsEveryFrame = true;
     },
     true, false},
};

// The fourth argument is the name generator, so each instance carries its row's name.
INSTANTIATE_TEST_SUITE_P(Cases, PictureChangeTest, ::testing::ValuesIn(ChangeCases), testsupport::CaseName());

} // namespace
