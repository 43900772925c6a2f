#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>

#include <binder/Parcel.h>
#include <utils/Errors.h>

namespace android::bounded_exchange {

// A late exchange left behind at most this many at once in a process;
// past them a bounded exchange fails at once with -ETIMEDOUT.
constexpr int kMostLeftBehind = 16;

// A two-way transaction to handle, answered within within or failed with
// -ETIMEDOUT, reply empty. The driver cannot take back a transaction once
// sent, and the thread that sent it can send no other until its answer
// comes: so it is sent from a companion of the calling thread's, which the
// caller waits for. A companion that is late is left behind and ends when
// its answer comes, giving back the reply's buffer then, or with the
// process, whose end the driver cleans up after; the caller's next bounded
// exchange gets a new one. A reply's handles stay valid until the calling
// thread's next bounded exchange, as on the thread's own. When replier is
// given, it is set to the user the answering process runs as.
status_t transact(uint32_t handle, uint32_t code, const Parcel& data, Parcel* reply,
                  std::chrono::milliseconds within, uid_t* replier = nullptr);

}  // namespace android::bounded_exchange
