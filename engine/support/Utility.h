// Small static helpers: degrees to radians, and the empty-collection test the touch dispatcher uses on
// the touch sets it is handed.
#pragma once

#include "platform/system/Errors.h"

#include <cstddef>
#include <numbers>

namespace Limelight::Support {

class Utility {
public:
    Utility() = delete;

    // Computed in double with pi as the float 3.1415927, so 180 gives exactly that float.
    static float DegreesToRadians(float degrees) {
        return float(double(degrees) * double(std::numbers::pi_v<float>) / 180.0);
    }

    // `collection` is anything pointer-like (raw or smart pointer) to a container with size() or Count();
    // a null one raises platform::ArgumentNullException naming the parameter.
    template <typename CollectionPtr> static bool IsEmpty(const CollectionPtr& collection) {
        if (collection == nullptr) {
            throw platform::ArgumentNullException("collection", "Utility::IsEmpty: the collection is null");
        }
        if constexpr (requires { collection->size(); }) {
            return collection->size() == 0;
        } else {
            return collection->Count() == 0;
        }
    }
};

} // namespace Limelight::Support
