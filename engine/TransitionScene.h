// A scene the director treats specially when it switches: becoming running does not make the old scene
// exit, and a scene that follows it is neither entered nor notified. It adds nothing else.
#pragma once

#include "engine/Scene.h"

namespace Limelight {

class TransitionScene : public Scene {
public:
    TransitionScene() = default;
};

} // namespace Limelight
