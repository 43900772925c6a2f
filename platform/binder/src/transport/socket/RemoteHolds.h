#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>

#include <utils/UniqueFd.h>

#include "transport/Transport.h"

namespace android {

// The objects of this process that other processes hold on the socket
// stand-in, counted per holder: an object lives while any holder has a
// reference to it, as the driver keeps it for them, and no longer than each
// holder's process. The objects layer holds an object for them (hold) while
// the count of any holder is above zero; a thread of its own, started with
// the first holder, watches the holders' processes and lets go of all a
// holder had when its process ends.
class RemoteHolds {
public:
    static RemoteHolds& instance();

    void setHold(HoldObject hold);
    // delta references of process holder on the object cookie. The counts
    // go by the messages' sum, whatever order they come in: a release that
    // overtakes its reference leaves nothing held.
    void change(pid_t holder, uint32_t cookie, int delta);

private:
    struct Holder {
        UniqueFd process;
        std::map<uint32_t, int> counts;
    };

    RemoteHolds() = default;
    // The watching thread's work: waits for a holder's end, or a new holder.
    void watch();
    // Lets go of everything the holders that have ended held.
    void dropEnded();

    std::mutex mLock;
    HoldObject mHold = nullptr;
    std::map<pid_t, Holder> mHolders;
    // Written to wake the watch when a holder comes.
    UniqueFd mWake;
    bool mWatching = false;
};

}  // namespace android
