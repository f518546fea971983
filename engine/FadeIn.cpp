// The opacity for progress t.
#include "engine/FadeIn.h"

#include "engine/ActionFade.h"

namespace Limelight {

FadeIn::FadeIn(float duration)
    : IntervalAction(duration) {}

void FadeIn::Update(float t) {
    FadeSupport::TexturedTarget(RequireTarget("FadeIn::Update"), "FadeIn::Update")
        .SetOpacity(FadeSupport::Percent(t));
}

} // namespace Limelight
