// A host process of the power module that, unlike powerctl, leaves its
// standard streams as it was given them: the module must keep its own files
// off their numbers by itself.
//   bristane_module_host CALL... [exec COMMAND...]
//   CALL: init | hint HINT DATA | storm INIT_THREADS INITS HINT_THREADS
//         | blocked-hint FIFO THREADS CALLS
// storm starts INIT_THREADS threads that each call init INITS times and
// HINT_THREADS threads that each make one hint 2 with null data, all let go
// at once, and waits for them: the entries as a multi-threaded platform
// calls them. blocked-hint makes one hint 2 on a thread of its own, whose
// open of the pulse file FIFO waits for a reader; once that thread waits
// there, THREADS threads each call init and setInteractive(1) CALLS times,
// and must all be done within a second. Then it opens FIFO to read, which
// lets the hint go on, and prints "pulse: " and what the hint wrote; exit
// status 1 when the calls were not done in time. exec replaces the process
// with COMMAND once the calls are made, so that COMMAND shows what a child
// of the host inherits.
#include <fcntl.h>
#include <hardware/hardware.h>
#include <hardware/power.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

void storm(power_module* module, int init_threads, int inits, int hint_threads) {
    pthread_barrier_t start;
    pthread_barrier_init(&start, nullptr, static_cast<unsigned>(init_threads + hint_threads));
    std::vector<std::thread> threads;
    for (int t = 0; t < init_threads; ++t) {
        threads.emplace_back([&] {
            pthread_barrier_wait(&start);
            for (int i = 0; i < inits; ++i)
                module->init(module);
        });
    }
    for (int t = 0; t < hint_threads; ++t) {
        threads.emplace_back([&] {
            pthread_barrier_wait(&start);
            module->powerHint(module, POWER_HINT_INTERACTION, nullptr);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    pthread_barrier_destroy(&start);
}

// True once thread tid of this process waits in an open of a FIFO for the
// other end, within limit.
bool waits_for_fifo_partner(pid_t tid, std::chrono::seconds limit) {
    const std::string wchan = "/proc/self/task/" + std::to_string(tid) + "/wchan";
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        std::string where;
        std::ifstream(wchan) >> where;
        if (where == "wait_for_partner" || where == "fifo_open")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

int blocked_hint(power_module* module, const char* fifo, int threads, int calls) {
    std::atomic<pid_t> hint_tid{0};
    std::thread hint([&] {
        hint_tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
        module->powerHint(module, POWER_HINT_INTERACTION, nullptr);
    });
    while (hint_tid.load() == 0)
        std::this_thread::yield();
    int status = 0;
    if (!waits_for_fifo_partner(hint_tid.load(), std::chrono::seconds(10))) {
        printf("the hint never waited in its open of %s\n", fifo);
        status = 1;
    }

    std::mutex lock;
    std::condition_variable done;
    int finished = 0;
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < calls; ++i) {
                module->init(module);
                module->setInteractive(module, 1);
            }
            std::lock_guard<std::mutex> held(lock);
            ++finished;
            done.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> held(lock);
        if (!done.wait_for(held, std::chrono::seconds(1), [&] { return finished == threads; })) {
            printf(
                "init and setInteractive not done within 1 s beside a hint waiting in its open\n");
            status = 1;
        }
    }

    // The reader lets the hint's open, and every call waiting behind it, go on.
    const int reader = open(fifo, O_RDONLY | O_CLOEXEC);
    hint.join();
    for (std::thread& caller : callers)
        caller.join();
    char pulse[256];
    fcntl(reader, F_SETFL, O_NONBLOCK);
    const ssize_t count = reader >= 0 ? read(reader, pulse, sizeof pulse) : -1;
    printf("pulse: %.*s\n", static_cast<int>(count > 0 ? count : 0), pulse);
    close(reader);
    return status;
}

int number(const char* text) {
    return static_cast<int>(strtol(text, nullptr, 10));
}

}  // namespace

int main(int argc, char** argv) {
    const hw_module_t* common = nullptr;
    if (hw_get_module(POWER_HARDWARE_MODULE_ID, &common, nullptr, 0) != 0)
        return 1;
    auto* module = reinterpret_cast<power_module*>(const_cast<hw_module_t*>(common));
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "init") == 0) {
            module->init(module);
        } else if (strcmp(argv[i], "hint") == 0 && i + 2 < argc) {
            const auto hint = static_cast<int32_t>(strtol(argv[i + 1], nullptr, 10));
            const auto data = static_cast<intptr_t>(strtol(argv[i + 2], nullptr, 10));
            module->powerHint(module, hint, reinterpret_cast<void*>(data));
            i += 2;
        } else if (strcmp(argv[i], "storm") == 0 && i + 3 < argc) {
            storm(module, number(argv[i + 1]), number(argv[i + 2]), number(argv[i + 3]));
            i += 3;
        } else if (strcmp(argv[i], "blocked-hint") == 0 && i + 3 < argc) {
            if (blocked_hint(module, argv[i + 1], number(argv[i + 2]), number(argv[i + 3])) != 0)
                return 1;
            i += 3;
        } else if (strcmp(argv[i], "exec") == 0 && i + 1 < argc) {
            execvp(argv[i + 1], argv + i + 1);
            return 127;
        } else {
            return 2;
        }
    }
    return 0;
}
