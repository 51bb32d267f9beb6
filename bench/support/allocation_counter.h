// Every benchmark program counts the allocations it makes, so that hot paths can show they
// make none.
#pragma once

#include <cstddef>

std::size_t AllocationCount();
