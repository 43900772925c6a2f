#pragma once

// Runs the registered benchmarks for a ratio: every benchmark is repeated,
// and the repetitions are interleaved at random where the benchmarks do not
// depend on their order, so that a noisy moment of the machine falls on both
// sides of a ratio alike; the best of each is kept.

#include <map>
#include <string>

namespace bench {

struct Best {
    double nanoseconds = 0;       // the least real time per iteration
    double items_per_second = 0;  // the highest rate, all threads together
};

// Runs them, printing each run as usual; the best figures by benchmark name
// (as printed, without the repetition suffix).
enum class Order { Interleaved, AsRegistered };
std::map<std::string, Best> run_side_by_side(int argc, char** argv, Order order);

}  // namespace bench
