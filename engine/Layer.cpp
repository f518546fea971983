// The layer's touch switch and the touch operations a layer that never registers does not need.
#include "engine/Layer.h"

#include "engine/TouchDispatcher.h"
#include "platform/system/Errors.h"

namespace Limelight {

void Layer::SetIsTouchEnabled(bool value) {
    if (value) {
        RegisterWithTouchDispatcher();
    } else {
        TouchDispatcher::Shared().RemoveHandler(this);
    }
}

void Layer::TouchCancelled(const std::shared_ptr<platform::UITouch>&, platform::UIEvent*) {
    throw platform::NotImplementedException("");
}

void Layer::TouchEnded(const std::shared_ptr<platform::UITouch>&, platform::UIEvent*) {
    throw platform::NotImplementedException("");
}

void Layer::TouchMoved(const std::shared_ptr<platform::UITouch>&, platform::UIEvent*) {
    throw platform::NotImplementedException("");
}

bool Layer::TouchBegan(const std::shared_ptr<platform::UITouch>&, platform::UIEvent*) {
    throw platform::NotImplementedException("");
}

} // namespace Limelight
