// The opacity for progress t.
#include "engine/FadeOut.h"

#include "engine/ActionFade.h"

namespace Limelight {

FadeOut::FadeOut(float duration)
    : IntervalAction(duration) {}

void FadeOut::Update(float t) {
    FadeSupport::TexturedTarget(RequireTarget("FadeOut::Update"), "FadeOut::Update")
        .SetOpacity(FadeSupport::Percent(1 - t));
}

} // namespace Limelight
