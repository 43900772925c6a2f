// hostile_binder_peer: a client of the binder device written straight against
// the driver's ioctls, doing what no proper client would, for the tests of
// what another user of the device can do to root's manager. The device is
// the one named in TARSEL_BINDER_DEVICE.
//
//   flood THREADS BYTES [one-way]  sends requests of BYTES to the manager
//                                  from THREADS threads, until killed
//   request BYTES                  sends one check of a name of BYTES, and
//                                  prints how it was answered
//   registrants COUNT              registers "base" for a binder of its own,
//                                  then from COUNT processes, each a name
//                                  r<i> for that binder; prints how many
//                                  were registered, and stays; they exit
//                                  once standard input ends
//   answer-notices NAME BYTES      registers NAME and answers every call with
//                                  a reply of BYTES after a moment, until
//                                  killed
//   squat [answer]                 becomes the context manager, and never
//                                  reads, or answers every call with OK
#include <fcntl.h>
#include <linux/android/binder.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>

namespace {

namespace protocol = android::service_manager_protocol;

constexpr size_t kMapSize = 1024 * 1024;
constexpr binder_uintptr_t kOwnBinder = 0x42;

// How one transaction was answered, as printed by request.
struct Answer {
    std::string how;      // "reply", "status N", "failed ERRNO", "dead"
    uint32_t handle = 0;  // the reply's first handle, if any
    bool hasHandle = false;
};

// The device opened and its buffer mapped, at *map when asked.
int openDevice(void** map = nullptr) {
    const char* device = getenv("TARSEL_BINDER_DEVICE");
    const int fd = open(device != nullptr ? device : "/dev/binder", O_RDWR | O_CLOEXEC);
    void* mapped = fd < 0 ? MAP_FAILED : mmap(nullptr, kMapSize, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        perror("hostile_binder_peer: cannot use the device");
        exit(2);
    }
    if (map != nullptr)
        *map = mapped;
    return fd;
}

// A pointer the driver gives, 64 bits wide on every target.
const void* local(binder_uintptr_t pointer) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(pointer));
}

void writeCommand(int fd, uint32_t command, const void* payload, size_t size) {
    std::vector<uint8_t> bytes(sizeof command + size);
    memcpy(bytes.data(), &command, sizeof command);
    if (size != 0)
        memcpy(bytes.data() + sizeof command, payload, size);
    binder_write_read exchange{};
    exchange.write_buffer = reinterpret_cast<uintptr_t>(bytes.data());
    exchange.write_size = bytes.size();
    ioctl(fd, BINDER_WRITE_READ, &exchange);
}

void freeBuffer(int fd, binder_uintptr_t buffer) {
    writeCommand(fd, BC_FREE_BUFFER, &buffer, sizeof buffer);
}

// Reads the driver's next return commands; calls each with its payload.
template <typename Each>
bool readReturns(int fd, Each each) {
    uint8_t in[512];
    binder_write_read exchange{};
    exchange.read_buffer = reinterpret_cast<uintptr_t>(in);
    exchange.read_size = sizeof in;
    if (ioctl(fd, BINDER_WRITE_READ, &exchange) != 0)
        return errno == EINTR;
    for (size_t at = 0; at + sizeof(uint32_t) <= exchange.read_consumed;) {
        uint32_t command;
        memcpy(&command, in + at, sizeof command);
        at += sizeof command;
        each(command, in + at);
        at += _IOC_SIZE(command);
    }
    return true;
}

// Acknowledges what the driver asks of this process's own binder.
void acknowledge(int fd, uint32_t command, const uint8_t* payload) {
    if (command == BR_INCREFS || command == BR_ACQUIRE)
        writeCommand(fd, command == BR_INCREFS ? BC_INCREFS_DONE : BC_ACQUIRE_DONE, payload,
                     sizeof(binder_ptr_cookie));
}

Answer transact(int fd, uint32_t handle, uint32_t code, const std::vector<uint8_t>& data,
                const std::vector<binder_size_t>& offsets, bool oneWay) {
    binder_transaction_data transaction{};
    transaction.target.handle = handle;
    transaction.code = code;
    transaction.flags = oneWay ? TF_ONE_WAY : 0;
    transaction.data_size = data.size();
    transaction.offsets_size = offsets.size() * sizeof(binder_size_t);
    transaction.data.ptr.buffer = reinterpret_cast<uintptr_t>(data.data());
    transaction.data.ptr.offsets = reinterpret_cast<uintptr_t>(offsets.data());
    writeCommand(fd, BC_TRANSACTION, &transaction, sizeof transaction);
    Answer answer;
    while (answer.how.empty()) {
        const bool read = readReturns(fd, [&](uint32_t command, const uint8_t* payload) {
            acknowledge(fd, command, payload);
            if (command == BR_TRANSACTION_COMPLETE && oneWay) {
                answer.how = "reply";
            } else if (command == BR_FAILED_REPLY) {
                // With the reason the driver gives, such as -28 (ENOSPC).
                binder_extended_error error{};
                ioctl(fd, BINDER_GET_EXTENDED_ERROR, &error);
                answer.how = "failed " + std::to_string(error.param);
            } else if (command == BR_DEAD_REPLY) {
                answer.how = "dead";
            } else if (command == BR_REPLY) {
                binder_transaction_data reply;
                memcpy(&reply, payload, sizeof reply);
                const auto* bytes = static_cast<const uint8_t*>(local(reply.data.ptr.buffer));
                if ((reply.flags & TF_STATUS_CODE) != 0) {
                    int32_t status = 0;
                    memcpy(&status, bytes, sizeof status);
                    answer.how = "status " + std::to_string(status);
                } else {
                    answer.how = "reply";
                }
                if (reply.offsets_size != 0) {
                    binder_size_t at;
                    memcpy(&at, local(reply.data.ptr.offsets), sizeof at);
                    flat_binder_object object;
                    memcpy(&object, bytes + static_cast<size_t>(at), sizeof object);
                    answer.hasHandle = object.hdr.type == BINDER_TYPE_HANDLE;
                    answer.handle = object.handle;
                    // Kept: the freed buffer's reference goes with it.
                    writeCommand(fd, BC_ACQUIRE, &object.handle, sizeof object.handle);
                }
                freeBuffer(fd, reply.data.ptr.buffer);
            }
        });
        if (!read)
            answer.how = "error";
    }
    return answer;
}

// A request to the manager: s16 name, then a binder (a handle, or this
// process's own binder) when one is given.
void nameRequest(const char* name, const flat_binder_object* object, std::vector<uint8_t>* data,
                 std::vector<binder_size_t>* offsets) {
    android::Parcel parcel;
    parcel.writeString16(android::String16(name));
    data->assign(parcel.data(), parcel.data() + parcel.dataSize());
    offsets->clear();
    if (object == nullptr)
        return;
    const uint32_t words[2] = {static_cast<uint32_t>(android::Parcel::Type::Binder), 1};
    data->insert(data->end(), reinterpret_cast<const uint8_t*>(words),
                 reinterpret_cast<const uint8_t*>(words) + sizeof words);
    offsets->push_back(data->size());
    data->insert(data->end(), reinterpret_cast<const uint8_t*>(object),
                 reinterpret_cast<const uint8_t*>(object) + sizeof *object);
}

flat_binder_object ownBinder() {
    flat_binder_object object{};
    object.hdr.type = BINDER_TYPE_BINDER;
    object.binder = kOwnBinder;
    object.cookie = kOwnBinder;
    return object;
}

flat_binder_object handleObject(uint32_t handle) {
    flat_binder_object object{};
    object.hdr.type = BINDER_TYPE_HANDLE;
    object.handle = handle;
    return object;
}

Answer registerName(int fd, const char* name, const flat_binder_object& object) {
    std::vector<uint8_t> data;
    std::vector<binder_size_t> offsets;
    nameRequest(name, &object, &data, &offsets);
    return transact(fd, 0, protocol::kAddService, data, offsets, false);
}

// Serves what comes to this process: every two-way call answered with a
// reply of replyBytes.
[[noreturn]] void serve(int fd, size_t replyBytes) {
    writeCommand(fd, BC_ENTER_LOOPER, nullptr, 0);
    const std::vector<uint8_t> replyData(replyBytes);
    for (;;) {
        readReturns(fd, [&](uint32_t command, const uint8_t* payload) {
            acknowledge(fd, command, payload);
            if (command != BR_TRANSACTION)
                return;
            binder_transaction_data received;
            memcpy(&received, payload, sizeof received);
            freeBuffer(fd, received.data.ptr.buffer);
            if ((received.flags & TF_ONE_WAY) != 0)
                return;
            // Once the caller's own request is likely done with, so that a
            // reply of nearly all its buffer finds room.
            if (replyBytes != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            binder_transaction_data reply{};
            reply.data_size = replyData.size();
            reply.data.ptr.buffer = reinterpret_cast<uintptr_t>(replyData.data());
            writeCommand(fd, BC_REPLY, &reply, sizeof reply);
        });
    }
}

// Each thread sends again at once, and after a request the driver found no
// room for, one of half the size (down to 8 bytes), so that together they
// fill whatever room the manager's buffer has left.
int flood(int threads, size_t bytes, bool oneWay) {
    const int fd = openDevice();
    std::vector<std::thread> senders;
    for (int i = 0; i < threads; ++i) {
        senders.emplace_back([fd, bytes, oneWay] {
            const std::vector<uint8_t> full(bytes);
            for (size_t size = bytes;;) {
                const std::vector<uint8_t> data(full.begin(), full.begin() + size);
                const bool failed = transact(fd, 0, protocol::kCheckService, data, {}, oneWay)
                                        .how.rfind("failed", 0) == 0;
                size = failed ? std::max<size_t>(size / 2, 8) : bytes;
            }
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    return 0;
}

int registrants(int count) {
    void* map = nullptr;
    const int fd = openDevice(&map);
    if (const Answer base = registerName(fd, "base", ownBinder()); base.how != "reply") {
        fprintf(stderr, "hostile_binder_peer: base not registered: %s\n", base.how.c_str());
        return 1;
    }
    int reports[2];
    if (pipe(reports) != 0)
        return 1;
    for (int i = 0; i < count; ++i) {
        if (fork() != 0)
            continue;
        // A process of its own on the device, holding the base binder by
        // a handle of its own, until standard input ends; without the
        // parent's descriptor and mapping, which would keep the parent's
        // use of the device, and its binder, alive after it.
        munmap(map, kMapSize);
        close(fd);
        const int own = openDevice();
        std::vector<uint8_t> data;
        std::vector<binder_size_t> offsets;
        nameRequest("base", nullptr, &data, &offsets);
        const Answer base = transact(own, 0, protocol::kCheckService, data, offsets, false);
        const std::string name = "r" + std::to_string(i);
        const char registered =
            base.hasHandle &&
                    registerName(own, name.c_str(), handleObject(base.handle)).how == "reply"
                ? 'y'
                : 'n';
        if (write(reports[1], &registered, 1) != 1)
            _exit(1);
        char unused;
        while (read(STDIN_FILENO, &unused, 1) > 0) {
        }
        _exit(0);
    }
    int registered = 0;
    for (int i = 0; i < count; ++i) {
        char report = 'n';
        if (read(reports[0], &report, 1) == 1 && report == 'y')
            ++registered;
    }
    printf("registered %d of %d\n", registered, count);
    fflush(stdout);
    serve(fd, 0);
}

int answerNotices(const char* name, size_t bytes) {
    const int fd = openDevice();
    const Answer answer = registerName(fd, name, ownBinder());
    printf("%s\n", answer.how.c_str());
    fflush(stdout);
    serve(fd, bytes);
}

int squat(bool answer) {
    const int fd = openDevice();
    flat_binder_object object = ownBinder();
    // A squatter that has just exited holds it for a moment longer.
    for (int tried = 0; ioctl(fd, BINDER_SET_CONTEXT_MGR_EXT, &object) != 0; ++tried) {
        if (errno == EBUSY && tried < 100) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        perror("hostile_binder_peer: cannot become the context manager");
        return 1;
    }
    printf("squatting\n");
    fflush(stdout);
    if (answer)
        serve(fd, 0);
    for (;;)
        pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "flood" && argc >= 4)
        return flood(atoi(argv[2]), strtoul(argv[3], nullptr, 10),
                     argc > 4 && strcmp(argv[4], "one-way") == 0);
    if (mode == "request" && argc == 3) {
        // A well-formed check of a name that fills BYTES, a little more.
        const int fd = openDevice();
        const std::string name(strtoul(argv[2], nullptr, 10) / 2, 'n');
        std::vector<uint8_t> data;
        std::vector<binder_size_t> offsets;
        nameRequest(name.c_str(), nullptr, &data, &offsets);
        printf("%s\n", transact(fd, 0, protocol::kCheckService, data, {}, false).how.c_str());
        return 0;
    }
    if (mode == "registrants" && argc == 3)
        return registrants(atoi(argv[2]));
    if (mode == "answer-notices" && argc == 4)
        return answerNotices(argv[2], strtoul(argv[3], nullptr, 10));
    if (mode == "squat")
        return squat(argc > 2 && strcmp(argv[2], "answer") == 0);
    fprintf(stderr,
            "usage: hostile_binder_peer flood|request|registrants|answer-notices|squat ...\n");
    return 2;
}
