// A host process of the power module that, unlike powerctl, leaves its
// standard streams as it was given them: the module must keep its own files
// off their numbers by itself.
//   bristane_module_host CALL... [exec COMMAND...]
//   CALL: init | hint HINT DATA | storm INIT_THREADS INITS HINT_THREADS
// storm starts INIT_THREADS threads that each call init INITS times and
// HINT_THREADS threads that each make one hint 2 with null data, all let go
// at once, and waits for them: the entries as a multi-threaded platform
// calls them. exec replaces the process with COMMAND once the calls are
// made, so that COMMAND shows what a child of the host inherits.
#include <hardware/hardware.h>
#include <hardware/power.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
        } else if (strcmp(argv[i], "exec") == 0 && i + 1 < argc) {
            execvp(argv[i + 1], argv + i + 1);
            return 127;
        } else {
            return 2;
        }
    }
    return 0;
}
