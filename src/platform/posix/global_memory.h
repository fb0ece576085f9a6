// Internals of the global-memory layer that white-box tests may use.
#pragma once

#include <cstddef>

namespace cssfilter::platform {

// The number of global-memory blocks allocated and not yet freed.
std::size_t liveGlobalBlockCount();

}  // namespace cssfilter::platform
