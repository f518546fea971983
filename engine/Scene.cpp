// Scene construction: the window-sized, centre-anchored root node.
#include "engine/Scene.h"

#include "engine/Director.h"
#include "platform/system/Errors.h"

namespace Limelight {

Scene::Scene() {
    const platform::CGSize size = Director::Shared().WinSize();
    SetRelativeAnchorPoint(false);
    // The content size is still zero here, so the anchor in pixels stays (0, 0) until the size is set.
    SetAnchorPoint({0.5f, 0.5f});
    SetContentSize(size);
}

std::shared_ptr<Scene> Scene::Create(const std::shared_ptr<Base::Node>& node) {
    auto scene = std::make_shared<Scene>();
    if (node == nullptr) {
        throw platform::ArgumentNullException("node", "Scene::Create: the node is null");
    }
    scene->AddChild(node);
    return scene;
}

} // namespace Limelight
