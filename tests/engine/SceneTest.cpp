// The scene: the window's size, centred on its anchor, and the node it is made around.
#include "engine/Scene.h"
#include "platform/system/Errors.h"
#include "tests/support/DirectorFrameTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Limelight::Scene;
using testsupport::DirectorFrameTest;
using testsupport::RecordingNode;

TEST_F(DirectorFrameTest, SceneIsCentredOnTheWindowAndAdoptsItsNode) {
    auto scene = std::make_shared<Scene>();
    EXPECT_EQ(scene->ContentSize(), (platform::CGSize{320, 480}));
    EXPECT_EQ(scene->AnchorPointInPixels(), (platform::CGPoint{160, 240}));
    EXPECT_FALSE(scene->RelativeAnchorPoint());

    auto node = RecordingNode::Make("node", log);
    auto around = Scene::Create(node);
    EXPECT_EQ(node->Parent(), around);
    EXPECT_EQ(node->ZOrder(), 0);
    EXPECT_EQ(node->Tag(), -1);

    // The two anchor translations cancel: the node draws under the director's camera alone.
    const testsupport::Matrix camera = GetMatrix(GL_MODELVIEW_MATRIX);
    around->Visit();
    EXPECT_THAT(node->drawMatrix, testsupport::MatrixNear(camera, 1e-4f));

    try {
        Scene::Create(nullptr);
        FAIL() << "no error";
    } catch (const platform::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "node");
    }
}

} // namespace
