#include "driver_pair_floor.h"

#include <fcntl.h>
#include <linux/android/binder.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

namespace {

constexpr size_t kMapSize = 128 * 1024;

// A device opened and mapped for as long as this lives; fd is -1 when
// either failed.
class Device {
public:
    explicit Device(const char* path) : fd(open(path, O_RDWR | O_CLOEXEC)) {
        if (fd >= 0)
            mMap = mmap(nullptr, kMapSize, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mMap == MAP_FAILED && fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    ~Device() {
        if (mMap != MAP_FAILED)
            munmap(mMap, kMapSize);
        if (fd >= 0)
            close(fd);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    int fd;

private:
    void* mMap = MAP_FAILED;
};

// Commands for one write, laid end to end.
class Commands {
public:
    template <typename T>
    void add(uint32_t command, const T& argument) {
        add(command);
        const auto* bytes = reinterpret_cast<const char*>(&argument);
        mBytes.insert(mBytes.end(), bytes, bytes + sizeof argument);
    }
    void add(uint32_t command) {
        const auto* bytes = reinterpret_cast<const char*>(&command);
        mBytes.insert(mBytes.end(), bytes, bytes + sizeof command);
    }
    void clear() { mBytes.clear(); }
    const char* data() const { return mBytes.data(); }
    size_t size() const { return mBytes.size(); }

private:
    std::vector<char> mBytes;
};

// Writes the commands, then reads until the driver hands over a transaction
// of kind wanted (BR_TRANSACTION or BR_REPLY), whose buffer is returned in
// *buffer; false on any other outcome.
bool exchange(int fd, const Commands& commands, uint32_t wanted, binder_uintptr_t* buffer) {
    uint32_t incoming[64];
    binder_write_read bwr{};
    bwr.write_buffer = reinterpret_cast<binder_uintptr_t>(commands.data());
    bwr.write_size = commands.size();
    for (;;) {
        bwr.read_buffer = reinterpret_cast<binder_uintptr_t>(incoming);
        bwr.read_size = sizeof incoming;
        bwr.read_consumed = 0;
        if (ioctl(fd, BINDER_WRITE_READ, &bwr) < 0)
            return false;
        const char* at = reinterpret_cast<const char*>(incoming);
        const char* end = at + bwr.read_consumed;
        while (at + sizeof(uint32_t) <= end) {
            uint32_t command;
            memcpy(&command, at, sizeof command);
            at += sizeof command;
            if (command == BR_NOOP || command == BR_TRANSACTION_COMPLETE)
                continue;
            if (command != wanted || at + sizeof(binder_transaction_data) > end)
                return false;
            binder_transaction_data transaction;
            memcpy(&transaction, at, sizeof transaction);
            *buffer = transaction.data.ptr.buffer;
            return true;
        }
    }
}

// The server's life: answers every request with reply bytes until killed.
[[noreturn]] void serve(int fd, const std::vector<char>& reply) {
    Commands commands;
    binder_uintptr_t request = 0;
    commands.add(BC_ENTER_LOOPER);
    if (!exchange(fd, commands, BR_TRANSACTION, &request))
        _exit(1);
    binder_transaction_data answer{};
    answer.data_size = reply.size();
    answer.data.ptr.buffer = reinterpret_cast<binder_uintptr_t>(reply.data());
    for (;;) {
        commands.clear();
        commands.add(BC_FREE_BUFFER, request);
        commands.add(BC_REPLY, answer);
        if (!exchange(fd, commands, BR_TRANSACTION, &request))
            _exit(1);
    }
}

// Starts the server once, for the rest of the program's life (it dies with
// the program): a context manager left by a server that was just ended is
// cleared only later, in the driver's deferred work.
bool server_started(const char* path, size_t reply_size) {
    static const bool started = [&] {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return false;
        const pid_t server = fork();
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const Device device(path);
            const char answer = device.fd >= 0 && ioctl(device.fd, BINDER_SET_CONTEXT_MGR, 0) == 0;
            if (write(ready[1], &answer, 1) != 1 || answer == 0)
                _exit(1);
            serve(device.fd, std::vector<char>(reply_size));
        }
        close(ready[1]);
        char answer = 0;
        const bool served = server > 0 && read(ready[0], &answer, 1) == 1 && answer != 0;
        close(ready[0]);
        return served;
    }();
    return started;
}

}  // namespace

void driver_pair_floor(benchmark::State& state, const char* path, size_t reply_size) {
    const Device device(path);
    if (!server_started(path, reply_size) || device.fd < 0) {
        state.SkipWithError("no bare server on the device");
        return;
    }
    Commands commands;
    binder_transaction_data request{};
    request.target.handle = 0;
    binder_uintptr_t buffer = 0;
    for (auto _ : state) {
        commands.clear();
        if (buffer != 0)
            commands.add(BC_FREE_BUFFER, buffer);
        commands.add(BC_TRANSACTION, request);
        if (!exchange(device.fd, commands, BR_REPLY, &buffer)) {
            state.SkipWithError("bare transaction failed");
            break;
        }
    }
}

}  // namespace bench
