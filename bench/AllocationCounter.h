// Counts the calls of the global operator new made on the calling thread, so that a benchmark can report
// how many allocations one iteration makes. Linking AllocationCounter.cpp replaces operator new.
#pragma once

#include <cstddef>

namespace bench {

std::size_t AllocationCount();

} // namespace bench
