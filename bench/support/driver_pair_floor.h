#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// One iteration: a transaction with no data and a reply of reply_size bytes
// between two processes on the Binder device at path, each side written
// straight against the driver's ioctls with nothing else around them: the
// client's one BINDER_WRITE_READ (the last reply's buffer freed, the next
// transaction sent, its reply read), the server's (the request's buffer
// freed, the reply sent, the next request read). The floor a platform round
// trip on the driver stands on. The server, started at the first call and
// kept until the program ends, becomes the device's context manager, so the
// device must have none.
void driver_pair_floor(benchmark::State& state, const char* path, size_t reply_size);

}  // namespace bench
