// The text form of a byte colour.
#include "engine/base/Color.h"

namespace Limelight::Base {

std::string Color::ToString() const {
    return "Color(r=" + std::to_string(r) + ", g=" + std::to_string(g) + ", b=" + std::to_string(b) +
           ", a=" + std::to_string(a) + ")";
}

} // namespace Limelight::Base
