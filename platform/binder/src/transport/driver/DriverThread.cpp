#include "transport/driver/DriverThread.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <binder/ConnectionLimits.h>
#include <binder/ExchangeDeadline.h>

#include "transport/driver/BoundedExchange.h"
#include "transport/driver/DriverParcel.h"
#include "transport/driver/DriverProcess.h"
#include "transport/driver/DriverTransport.h"
#include "transport/socket/CurrentProcess.h"

namespace android {

namespace {

// A pointer as the driver takes it: 64 bits wide on every target. Through
// uintptr_t, since a cast straight to the wider type may sign-extend an
// address of the upper half of a 32-bit target's space.
binder_uintptr_t driverPointer(const void* pointer) {
    return static_cast<binder_uintptr_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Enough for several return commands at once; the largest is a transaction.
constexpr size_t kReadSize = 256;

// The pauses between sends of a request while the receiver's buffer has no
// room for it: short at first, since a busy receiver frees room as it reads.
constexpr auto kFirstRoomPause = std::chrono::microseconds(500);
constexpr auto kLongestRoomPause = std::chrono::microseconds(8000);

std::atomic<Dispatch> gDispatch{nullptr};
std::atomic<HoldObject> gHold{nullptr};
std::atomic<uint32_t> gMaxRequestSize{kMaxPayloadSize};
thread_local CallingPeer gCaller;
// Under DriverThread::serveLock().
bool gServing = false;

uint32_t self() {
    return static_cast<uint32_t>(currentProcess());
}

status_t decodeTransaction(const binder_transaction_data& transaction, Parcel* parcel) {
    // The driver's sizes are 64 bits wide on every target; they count bytes
    // of this process's receive buffer, which a size_t spans.
    return driver_parcel::decode(
        reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(transaction.data.ptr.buffer)),
        static_cast<size_t>(transaction.data_size),
        reinterpret_cast<const binder_size_t*>(
            static_cast<uintptr_t>(transaction.data.ptr.offsets)),
        static_cast<size_t>(transaction.offsets_size / sizeof(binder_size_t)), self(), parcel);
}

// Makes peer the caller of this thread while a transaction is served.
class CallerScope {
public:
    explicit CallerScope(const CallingPeer& peer) : mOuter(gCaller) { gCaller = peer; }
    ~CallerScope() { gCaller = mOuter; }
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

private:
    const CallingPeer mOuter;
};

}  // namespace

DriverThread* DriverThread::current() {
    DriverTransport* transport = driverTransport();
    if (transport == nullptr || transport->process() == nullptr)
        return nullptr;
    thread_local DriverThread thread(*transport->process());
    return &thread;
}

DriverThread::~DriverThread() {
    // Buffers still held go back before the thread does.
    if (!mOut.empty())
        flush();
}

std::recursive_mutex& DriverThread::serveLock() {
    // Never destroyed: a looper may still be served while statics go.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

void DriverThread::setServing(bool serving) {
    gServing = serving;
}

void DriverThread::setDispatch(Dispatch dispatch) {
    gDispatch.store(dispatch);
}

void DriverThread::setHold(HoldObject hold) {
    gHold.store(hold);
}

void DriverThread::setMaxRequestSize(uint32_t bytes) {
    gMaxRequestSize.store(bytes);
}

CallingPeer DriverThread::caller() {
    return gCaller;
}

std::vector<uint8_t> DriverThread::takeQueued() {
    std::vector<uint8_t> taken;
    taken.swap(mOut);
    return taken;
}

void DriverThread::queueTaken(const std::vector<uint8_t>& commands) {
    mOut.insert(mOut.end(), commands.begin(), commands.end());
}

void DriverThread::queue(uint32_t command, const void* payload, size_t size) {
    const size_t at = mOut.size();
    mOut.resize(at + sizeof command + size);
    memcpy(mOut.data() + at, &command, sizeof command);
    if (size != 0)
        memcpy(mOut.data() + at + sizeof command, payload, size);
}

void DriverThread::sendReferenceCommand(const DriverProcess& process, uint32_t command,
                                        uint32_t handle) {
    sendCommand(process, command, &handle, sizeof handle);
}

status_t DriverThread::sendCommand(const DriverProcess& process, uint32_t command,
                                   const void* payload, size_t size) {
    // The largest payload written this way.
    uint8_t bytes[sizeof command + sizeof(binder_ptr_cookie)];
    if (size > sizeof bytes - sizeof command)
        return BAD_VALUE;
    memcpy(bytes, &command, sizeof command);
    if (size != 0)
        memcpy(bytes + sizeof command, payload, size);
    binder_write_read exchange{};
    exchange.write_buffer = driverPointer(bytes);
    exchange.write_size = sizeof command + size;
    return process.writeRead(&exchange);
}

std::vector<binder_uintptr_t> DriverThread::takeDeaths() {
    std::vector<binder_uintptr_t> deaths;
    deaths.swap(mDeaths);
    return deaths;
}

status_t DriverThread::talk(uint8_t* in, size_t inSize, size_t* received) {
    binder_write_read exchange{};
    exchange.write_buffer = driverPointer(mOut.data());
    exchange.write_size = mOut.size();
    exchange.read_buffer = driverPointer(in);
    exchange.read_size = inSize;
    const status_t status = mProcess.writeRead(&exchange);
    mOut.erase(mOut.begin(), mOut.begin() + static_cast<ptrdiff_t>(exchange.write_consumed));
    if (mOut.empty())
        mReplyQueued = false;
    *received = static_cast<size_t>(exchange.read_consumed);
    return status;
}

void DriverThread::flush() {
    size_t unused = 0;
    // What the driver refused is dropped: written again it would fail again.
    if (talk(nullptr, 0, &unused) != OK) {
        mOut.clear();
        mReplyQueued = false;
    }
}

status_t DriverThread::transact(uint32_t handle, uint32_t code, const Parcel& data, Parcel* reply,
                                uint32_t flags) {
    Parcel unused;
    if (reply == nullptr)
        reply = &unused;
    reply->freeData();
    // The platform's limit, whichever transport carries the parcel.
    if (data.dataSize() > kMaxPayloadSize)
        return FAILED_TRANSACTION;
    std::vector<uint8_t> bytes;
    std::vector<binder_size_t> offsets;
    if (status_t status =
            driver_parcel::encode(data, static_cast<uint32_t>(currentProcess()), &bytes, &offsets);
        status != OK) {
        return status;
    }
    binder_transaction_data transaction{};
    transaction.target.handle = handle;
    transaction.code = code;
    transaction.flags = flags & TF_ONE_WAY;
    transaction.data_size = bytes.size();
    transaction.offsets_size = offsets.size() * sizeof(binder_size_t);
    transaction.data.ptr.buffer = driverPointer(bytes.data());
    transaction.data.ptr.offsets = driverPointer(offsets.data());

    // The receiver's buffer holds every request sent to it until it has read
    // it, so other senders can keep it full for a while: a request the
    // driver could not place there is sent again, within the exchange
    // deadline.
    status_t status = exchange(transaction, reply);
    if (!mNoRoom)
        return status;
    const auto deadline = std::chrono::steady_clock::now() + exchangeDeadline();
    for (auto pause = kFirstRoomPause;
         mNoRoom && std::chrono::steady_clock::now() + pause <= deadline;
         pause = std::min(pause * 2, kLongestRoomPause)) {
        std::this_thread::sleep_for(pause);
        status = exchange(transaction, reply);
    }
    return status;
}

status_t DriverThread::exchange(const binder_transaction_data& transaction, Parcel* reply) {
    mNoRoom = false;
    queue(BC_TRANSACTION, &transaction, sizeof transaction);
    // Each turn writes what is queued and waits for the driver's answer;
    // incoming work met on the way is served in between.
    const bool oneWay = (transaction.flags & TF_ONE_WAY) != 0;
    status_t result = OK;
    for (;;) {
        uint8_t in[kReadSize];
        size_t received = 0;
        if (status_t status = talk(in, sizeof in, &received); status != OK) {
            reply->freeData();
            return status;
        }
        if (handleReturns(in, received, oneWay, &result, reply)) {
            if (result != OK)
                reply->freeData();
            return result;
        }
    }
}

bool DriverThread::failedForWantOfRoom() const {
    // Kernels before 6.0 do not say why; their failures are not retried.
    binder_extended_error error{};
    return ioctl(mProcess.fd(), BINDER_GET_EXTENDED_ERROR, &error) == 0 && error.param == -ENOSPC;
}

// True once the transaction waited for is answered, with result its status.
bool DriverThread::handleReturns(const uint8_t* in, size_t size, bool oneWay, status_t* result,
                                 Parcel* reply) {
    bool done = false;
    for (size_t at = 0; at + sizeof(uint32_t) <= size;) {
        uint32_t command;
        memcpy(&command, in + at, sizeof command);
        at += sizeof command;
        const size_t payload = _IOC_SIZE(command);
        if (size - at < payload) {
            *result = FAILED_TRANSACTION;
            return true;
        }
        if (handleReturn(command, in + at, oneWay, result, reply))
            done = true;
        at += payload;
    }
    return done;
}

// True when command ends the transaction waited for.
bool DriverThread::handleReturn(uint32_t command, const uint8_t* payload, bool oneWay,
                                status_t* result, Parcel* reply) {
    switch (command) {
        case BR_REPLY: {
            binder_transaction_data transaction;
            memcpy(&transaction, payload, sizeof transaction);
            mReplier = transaction.sender_euid;
            if (reply == nullptr) {
                // A reply no transaction here waits for.
            } else if ((transaction.flags & TF_STATUS_CODE) != 0) {
                int32_t status = FAILED_TRANSACTION;
                if (transaction.data_size >= sizeof status)
                    memcpy(&status,
                           reinterpret_cast<const void*>(
                               static_cast<uintptr_t>(transaction.data.ptr.buffer)),
                           sizeof status);
                *result = status != OK ? status : FAILED_TRANSACTION;
            } else {
                *result = decodeTransaction(transaction, reply);
            }
            // Given back with the next command written: the reply's handles
            // stay valid until then.
            queue(BC_FREE_BUFFER, &transaction.data.ptr.buffer, sizeof(binder_uintptr_t));
            return true;
        }
        case BR_TRANSACTION_COMPLETE:
            // A one-way transaction ends here: no reply follows.
            return oneWay ? true : false;
        case BR_DEAD_REPLY:
            *result = DEAD_OBJECT;
            return true;
        case BR_FAILED_REPLY:
            mNoRoom = failedForWantOfRoom();
            *result = FAILED_TRANSACTION;
            return true;
        case BR_FROZEN_REPLY:
            *result = FAILED_TRANSACTION;
            return true;
        case BR_ERROR: {
            int32_t status;
            memcpy(&status, payload, sizeof status);
            *result = status < 0 ? status : FAILED_TRANSACTION;
            return true;
        }
        case BR_TRANSACTION: {
            binder_transaction_data transaction;
            memcpy(&transaction, payload, sizeof transaction);
            serveTransaction(transaction);
            return false;
        }
        case BR_INCREFS:
        case BR_ACQUIRE:
        case BR_RELEASE:
        case BR_DECREFS: {
            binder_ptr_cookie object;
            memcpy(&object, payload, sizeof object);
            holdForDriver(command, object);
            return false;
        }
        case BR_DEAD_BINDER: {
            // Answered at once; whoever asked is told by the loop.
            binder_uintptr_t cookie;
            memcpy(&cookie, payload, sizeof cookie);
            mDeaths.push_back(cookie);
            queue(BC_DEAD_BINDER_DONE, &cookie, sizeof cookie);
            return false;
        }
        case BR_SPAWN_LOOPER:
            // Started by the loop this thread serves for.
            mSpawnRequested = true;
            return false;
        default:
            // BR_NOOP, BR_CLEAR_DEATH_NOTIFICATION_DONE, BR_OK and the like.
            return false;
    }
}

void DriverThread::holdForDriver(uint32_t command, const binder_ptr_cookie& object) {
    // While other processes hold strong references, the object is held for
    // them. A weak one only names it, which its cookie does safely whatever
    // becomes of the object: no hold.
    const HoldObject hold = gHold.load();
    if (hold != nullptr && object.cookie <= UINT32_MAX &&
        (command == BR_ACQUIRE || command == BR_RELEASE)) {
        const std::lock_guard<std::recursive_mutex> serving(serveLock());
        hold(static_cast<uint32_t>(object.cookie), command == BR_ACQUIRE);
    }
    // Written at once: until it is acknowledged the driver holds a count of
    // its own on the object, and this thread may not talk to it again.
    if (command == BR_ACQUIRE || command == BR_INCREFS)
        sendCommand(mProcess, command == BR_ACQUIRE ? BC_ACQUIRE_DONE : BC_INCREFS_DONE, &object,
                    sizeof object);
}

void DriverThread::serveTransaction(const binder_transaction_data& transaction) {
    Parcel data;
    Parcel reply;
    // Refused unread, its buffer given back with the refusal: the driver has
    // placed it already, and only its return makes room for the next.
    status_t status = transaction.data_size > gMaxRequestSize.load()
                          ? FAILED_TRANSACTION
                          : decodeTransaction(transaction, &data);
    const Dispatch dispatch = gDispatch.load();
    if (status == OK && (dispatch == nullptr || transaction.cookie > UINT32_MAX))
        status = DEAD_OBJECT;
    const std::lock_guard<std::recursive_mutex> serving(serveLock());
    if (status == OK && mSpawned && !gServing)
        status = DEAD_OBJECT;
    if (status == OK) {
        CallerScope scope(
            CallingPeer{transaction.sender_pid, static_cast<uint32_t>(transaction.sender_euid)});
        status = dispatch(static_cast<uint32_t>(transaction.cookie), transaction.code, data, &reply,
                          transaction.flags);
    }
    if ((transaction.flags & TF_ONE_WAY) != 0) {
        queue(BC_FREE_BUFFER, &transaction.data.ptr.buffer, sizeof(binder_uintptr_t));
        return;
    }
    // A handle in the reply is this process's reference only while the code
    // holding it keeps it, which another thread may drop once the lock is
    // free; the driver may then give its number to another object. Such a
    // reply is written first.
    if (sendReply(reply, status, transaction.data.ptr.buffer))
        flush();
}

bool DriverThread::sendReply(const Parcel& reply, status_t status, binder_uintptr_t received) {
    // One reply at a time points into the thread's bytes.
    if (mReplyQueued)
        flush();
    // The platform's limit, whichever transport carries the reply.
    if (status == OK && reply.dataSize() > kMaxPayloadSize)
        status = FAILED_TRANSACTION;
    if (status == OK)
        status = driver_parcel::encode(reply, self(), &mReplyBytes, &mReplyOffsets);
    binder_transaction_data transaction{};
    mReplyCode = status;
    if (status == OK) {
        transaction.data_size = mReplyBytes.size();
        transaction.offsets_size = mReplyOffsets.size() * sizeof(binder_size_t);
        transaction.data.ptr.buffer = driverPointer(mReplyBytes.data());
        transaction.data.ptr.offsets = driverPointer(mReplyOffsets.data());
    } else {
        transaction.flags = TF_STATUS_CODE;
        transaction.data_size = sizeof mReplyCode;
        transaction.data.ptr.buffer = driverPointer(&mReplyCode);
    }
    queue(BC_REPLY, &transaction, sizeof transaction);
    // The request's buffer goes after the reply: a handle it holds may be
    // in the reply too, passed on without a proxy of its own.
    queue(BC_FREE_BUFFER, &received, sizeof received);
    // Written with the thread's next system call, which a looper makes to
    // read its next work.
    mReplyQueued = true;
    if (status != OK)
        return false;
    for (const binder_size_t at : mReplyOffsets) {
        binder_object_header header;
        memcpy(&header, mReplyBytes.data() + at, sizeof header);
        if (header.type == BINDER_TYPE_HANDLE)
            return true;
    }
    return false;
}

status_t DriverThread::becomeContextManager(binder_uintptr_t cookie) {
    // A manager that has just exited holds the device until the kernel has
    // finished releasing it, soon after; one that answers a ping is alive;
    // one that does not answer within the exchange deadline holds it for good.
    constexpr auto kPause = std::chrono::milliseconds(20);
    const auto deadline = std::chrono::steady_clock::now() + exchangeDeadline();
    for (;;) {
        const status_t status = mProcess.becomeContextManager(cookie);
        if (status != ALREADY_EXISTS)
            return status;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        Parcel none, reply;
        const status_t answered =
            left.count() > 0 ? bounded_exchange::transact(0, kPingTransaction, none, &reply, left)
                             : -ETIMEDOUT;
        if (answered == OK)
            return ALREADY_EXISTS;
        if (answered == -ETIMEDOUT || std::chrono::steady_clock::now() + kPause > deadline)
            return -ETIMEDOUT;
        std::this_thread::sleep_for(kPause);
    }
}

status_t DriverThread::enterLooper() {
    return sendCommand(mProcess, BC_ENTER_LOOPER, nullptr, 0);
}

status_t DriverThread::exitLooper() {
    queue(BC_EXIT_LOOPER, nullptr, 0);
    size_t unused = 0;
    const status_t status = talk(nullptr, 0, &unused);
    mOut.clear();
    mReplyQueued = false;
    return status;
}

status_t DriverThread::serveWaiting(const std::atomic<bool>& stop) {
    while (!stop.load()) {
        pollfd ready{mProcess.fd(), POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0 && mOut.empty())
            return OK;
        uint8_t in[kReadSize];
        size_t received = 0;
        const bool readable = (ready.revents & POLLIN) != 0;
        // Another looper may take the work first; then this read waits for
        // the next, or for the flush of the device that stops the loop.
        if (status_t status = talk(in, readable ? sizeof in : 0, &received); status != OK)
            return status;
        status_t unused = OK;
        handleReturns(in, received, false, &unused, nullptr);
        if (!readable && mOut.empty())
            return OK;
    }
    return OK;
}

void DriverThread::registerLooper() {
    mSpawned = true;
    queue(BC_REGISTER_LOOPER, nullptr, 0);
}

status_t DriverThread::serveNext() {
    uint8_t in[kReadSize];
    size_t received = 0;
    if (status_t status = talk(in, sizeof in, &received); status != OK)
        return status;
    status_t unused = OK;
    handleReturns(in, received, false, &unused, nullptr);
    return OK;
}

bool DriverThread::takeSpawnRequest() {
    const bool requested = mSpawnRequested;
    mSpawnRequested = false;
    return requested;
}

}  // namespace android
