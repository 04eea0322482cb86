#pragma once
// Counts every allocation of the process through a replaced global operator new.
#include <cstddef>

namespace bench {
std::size_t Allocations();
}
