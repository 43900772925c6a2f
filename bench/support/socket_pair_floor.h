#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// One iteration: the bytes of a descriptor query for descriptor and of its
// reply, as the stand-in frames them, bounced between two threads over a
// socket pair. The floor any socket transport stands on, and the one a
// driver round trip is held against.
void descriptor_query_floor(benchmark::State& state, const char* descriptor);

}  // namespace bench
