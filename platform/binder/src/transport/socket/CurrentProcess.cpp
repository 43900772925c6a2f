#include "transport/socket/CurrentProcess.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace android {

namespace {

std::atomic<pid_t> gPid{0};

void forgetPid() {
    gPid.store(0, std::memory_order_relaxed);
}

}  // namespace

pid_t currentProcess() {
    pid_t pid = gPid.load(std::memory_order_relaxed);
    if (pid != 0)
        return pid;
    // A fork() child finds the id forgotten and asks again.
    [[maybe_unused]] static const int registered = pthread_atfork(nullptr, nullptr, forgetPid);
    pid = getpid();
    gPid.store(pid, std::memory_order_relaxed);
    return pid;
}

}  // namespace android
