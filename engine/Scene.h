// The root of a tree the director runs: a node the size of the window whose anchor sits at the window's
// centre without moving its corner, so its children draw in window coordinates and a rotation or scale
// of the scene turns about the centre.
#pragma once

#include "engine/Node.h"

#include <memory>

namespace Limelight {

class Scene : public Base::Node {
public:
    // Reads Director::WinSize, so the director must be attached to its drawing view.
    Scene();

    // A scene holding `node` as its child, with the node's own z order and tag. AddChild needs the scene
    // held by a shared_ptr, hence a factory rather than a constructor. Raises
    // platform::ArgumentNullException("node") for a null node, after the scene was built; nothing is
    // added then.
    static std::shared_ptr<Scene> Create(const std::shared_ptr<Base::Node>& node);
};

} // namespace Limelight
