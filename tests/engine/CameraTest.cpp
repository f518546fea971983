// The node camera: its eye distance, a clean camera that leaves the matrix alone, and a dirty one that
// multiplies in its look-at with the orientation's rotation and landscape shift; checked by the matrix
// it leaves behind.
#include "engine/Camera.h"

#include "engine/Director.h"
#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Limelight::Camera;
using Limelight::DeviceOrientation;
using testsupport::Matrix;
using testsupport::MatrixNear;

class CameraTest : public testsupport::DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1, 2, 3); // a matrix a camera must multiply onto, not replace
        start = GetMatrix(GL_MODELVIEW_MATRIX);
    }
    void TearDown() override {
        Director().SetDeviceOrientation(DeviceOrientation::Portrait);
        DirectorGLTest::TearDown();
    }
    Matrix start;
};

TEST_F(CameraTest, EyeDistanceMatchesTheDirectorsProjection) {
    EXPECT_EQ(Camera::GetZEye(), 415.00952f);
}

TEST_F(CameraTest, CleanCameraLeavesTheMatrixAlone) {
    Camera camera;
    EXPECT_FALSE(camera.Dirty());
    camera.Apply();
    EXPECT_THAT(GetMatrix(GL_MODELVIEW_MATRIX), MatrixNear(start, 0.0f));
}

struct DirtyCase {
    const char* name;
    int orientation;
    float rotation; // degrees about z before the look-at
    bool shifted;   // the landscape shift after it
};

class DirtyCameraTest : public CameraTest, public ::testing::WithParamInterface<DirtyCase> {};

TEST_P(DirtyCameraTest, AppliesRotationLookAtAndShift) {
    const DirtyCase& c = GetParam();
    try {
        Director().SetDeviceOrientation(DeviceOrientation(c.orientation));
    } catch (const platform::InvalidEnumArgumentException&) {
        // stored all the same
    }
    Camera camera;
    camera.SetDirty(true);
    camera.Apply();
    camera.Apply(); // stays dirty: applied again
    const Matrix applied = GetMatrix(GL_MODELVIEW_MATRIX);
    EXPECT_TRUE(camera.Dirty());

    // The look-at from (160, 240, 415.00952) straight down is a translation.
    glLoadMatrixf(start.data());
    for (int i = 0; i < 2; ++i) {
        if (c.rotation != 0) {
            glRotatef(c.rotation, 0, 0, 1);
        }
        glTranslatef(-160, -240, -415.00952f);
        if (c.shifted) {
            glTranslatef(-80, 80, 0);
        }
    }
    EXPECT_THAT(applied, MatrixNear(GetMatrix(GL_MODELVIEW_MATRIX), 1e-3f));
}

INSTANTIATE_TEST_SUITE_P(Camera, DirtyCameraTest,
                         ::testing::Values(DirtyCase{"Portrait", 0, 0, false},
                                           DirtyCase{"PortraitUpsideDown", 1, -180, false},
                                           DirtyCase{"LandscapeLeft", 2, -90, true},
                                           DirtyCase{"LandscapeRight", 3, 90, true},
                                           DirtyCase{"OutOfRange", 7, 0, false}),
                         testsupport::CaseName());

TEST_F(CameraTest, NodeKeepsOneCameraAndItsVisitStartsWithIt) {
    auto log = std::make_shared<testsupport::RecordingNode::Log>();
    auto node = testsupport::RecordingNode::Make("node", log);
    node->SetPosition(5, 6);
    Camera& camera = node->Camera();
    EXPECT_EQ(&node->Camera(), &camera);

    camera.SetDirty(true);
    node->Visit();
    glLoadMatrixf(start.data());
    glTranslatef(-160, -240, -415.00952f);
    glTranslatef(5, 6, 0);
    EXPECT_THAT(node->drawMatrix, MatrixNear(GetMatrix(GL_MODELVIEW_MATRIX), 1e-3f));

    camera.Restore();
    EXPECT_FALSE(camera.Dirty());
}

} // namespace
