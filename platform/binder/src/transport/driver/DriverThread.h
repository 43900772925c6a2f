#pragma once

#include <linux/android/binder.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <binder/CallingPeer.h>
#include <binder/Parcel.h>
#include <utils/Errors.h>

#include "transport/Transport.h"

namespace android {

class DriverProcess;

// IBinder::PING_TRANSACTION ('_PNG'), as the layer above names it: what
// every object, the service manager first, answers OK.
constexpr uint32_t kPingTransaction = 0x5F504E47;

// One thread's conversation with the binder driver: the commands it has yet
// to write, the transactions it sends and waits for, and the ones it serves.
// A handle received in a parcel stays valid until the thread's next
// transaction: the driver's buffer, which holds it, is given back then.
//
// Several threads of a process may serve at once. The process's own code
// (dispatch of a transaction, the holds on its objects, a loop's watchers)
// runs under serveLock(), one lock for the process; decoding, encoding and
// the driver's system calls happen outside it.
class DriverThread {
public:
    // Recursive: a thread serving a call may be called again, nested, while
    // it waits for a call of its own.
    static std::recursive_mutex& serveLock();
    // Whether a loop serves: the threads the driver asked for dispatch only
    // then, so that nothing calls into a daemon whose loop has ended. Set
    // under serveLock().
    static void setServing(bool serving);

    // This thread's, made on first use. Null when the process is not on the
    // driver.
    static DriverThread* current();

    // Where incoming transactions go, set by the server before it serves.
    static void setDispatch(Dispatch dispatch);
    // What holds local objects for the driver's references, set with it.
    static void setHold(HoldObject hold);
    // The largest request served (ConnectionLimits::maxRequestSize); a
    // larger one is answered FAILED_TRANSACTION before it is decoded.
    static void setMaxRequestSize(uint32_t bytes);

    // Sends a transaction to handle and waits for its answer: the reply, the
    // status of an error reply, DEAD_OBJECT when the target is gone,
    // FAILED_TRANSACTION when the driver could not deliver it. Any status
    // but OK leaves reply empty.
    // A request the driver could not place for want of room in the
    // receiver's buffer is sent again for up to the exchange deadline.
    status_t transact(uint32_t handle, uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags);
    // The effective user of the process that sent the last reply this thread
    // received, as the driver says.
    uid_t replier() const { return mReplier; }
    // The commands this thread has queued to write with its next one, such
    // as the return of the last reply's buffer, taken from it; and the same
    // queued on another thread of the process, which writes them with its
    // own next command: so that thread can read the reply, whose handles
    // stay valid until then.
    std::vector<uint8_t> takeQueued();
    void queueTaken(const std::vector<uint8_t>& commands);

    // Makes this process the device's context manager, serving the local
    // object cookie. ALREADY_EXISTS when a live manager answers at handle 0,
    // -ETIMEDOUT when the one there does not answer within the exchange
    // deadline.
    status_t becomeContextManager(binder_uintptr_t cookie);

    // Makes this thread a looper that serves what the driver queues for the
    // process, and ends that.
    status_t enterLooper();
    status_t exitLooper();
    // Serves every piece of work waiting for this thread, without waiting
    // for more, until stop is set.
    status_t serveWaiting(const std::atomic<bool>& stop);

    // Makes this thread one of the loopers the driver asked for; said with
    // its first serveNext().
    void registerLooper();
    // One system call: writes what is queued (the previous reply and its
    // buffer's return) and reads, waiting, the driver's next work, then
    // serves it. The driver answers a reply's read at once with the reply's
    // completion: a served request takes two.
    status_t serveNext();
    // Whether the driver has asked, since the last call, for another looper.
    bool takeSpawnRequest();

    // The sender of the transaction this thread is serving.
    static CallingPeer caller();

    // Writes one reference command on handle at once, from any thread.
    static void sendReferenceCommand(const DriverProcess& process, uint32_t command,
                                     uint32_t handle);
    // Writes command with its payload at once, from any thread.
    static status_t sendCommand(const DriverProcess& process, uint32_t command, const void* payload,
                                size_t size);

    // The cookies of the death notifications the driver has delivered to
    // this thread since the last call, each already answered.
    std::vector<binder_uintptr_t> takeDeaths();

    explicit DriverThread(const DriverProcess& process) : mProcess(process) {}
    ~DriverThread();
    DriverThread(const DriverThread&) = delete;
    DriverThread& operator=(const DriverThread&) = delete;

private:
    // One try of transact(): sets mNoRoom when the driver found no room.
    status_t exchange(const binder_transaction_data& transaction, Parcel* reply);
    bool failedForWantOfRoom() const;
    status_t talk(uint8_t* in, size_t inSize, size_t* received);
    bool handleReturns(const uint8_t* in, size_t size, bool oneWay, status_t* result,
                       Parcel* reply);
    bool handleReturn(uint32_t command, const uint8_t* payload, bool oneWay, status_t* result,
                      Parcel* reply);
    void serveTransaction(const binder_transaction_data& transaction);
    // Takes or gives back the hold of the driver's references on a local
    // object, and acknowledges what the driver asks to be.
    void holdForDriver(uint32_t command, const binder_ptr_cookie& object);
    // Queues the reply to the transaction that came in buffer received,
    // then the buffer's return. True when the reply names a handle.
    bool sendReply(const Parcel& reply, status_t status, binder_uintptr_t received);
    void queue(uint32_t command, const void* payload, size_t size);
    // Writes what is queued now, without reading.
    void flush();

    const DriverProcess& mProcess;
    std::vector<uint8_t> mOut;
    std::vector<binder_uintptr_t> mDeaths;
    // What the reply queued in mOut points to, alive until it is written.
    std::vector<uint8_t> mReplyBytes;
    std::vector<binder_size_t> mReplyOffsets;
    int32_t mReplyCode = 0;
    bool mReplyQueued = false;
    uid_t mReplier = 0;
    bool mNoRoom = false;
    bool mSpawned = false;
    bool mSpawnRequested = false;
};

}  // namespace android
