// Fixture for drawing textured nodes without a director: the GL fixture with a projection that maps GL
// units to window pixels, the engine's resting blend state, and a temporary bundle for PNG pictures.
// The texture cache and the action manager start and end empty, while the context is current.
#pragma once

#include "engine/ActionManager.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/GLTest.h"
#include "tests/support/TestBundle.h"

#include <optional>

namespace testsupport {

class TexturedGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        director.emplace();
        Limelight::ActionManager::Shared().ResetForTesting();
        bundle.emplace();
        UsePixelProjection();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override {
        Limelight::ActionManager::Shared().ResetForTesting();
        bundle.reset();
        director.reset();
        GLTest::TearDown();
    }

    std::optional<TestBundle> bundle;
    // Visited nodes need the director attached.
    std::optional<AttachedDirector> director;
};

} // namespace testsupport
