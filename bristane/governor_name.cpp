#include "governor_name.h"

#include <cstring>

governor_name_state governor_name;

// Writers (module_init and the lazy open may race) take turns through the
// counter; each copy takes a few nanoseconds, so a waiting writer spins.
void publish_governor_name(const char (&name)[kGovernorNameSize]) {
    uint32_t words[sizeof governor_name.words / sizeof governor_name.words[0]];
    memcpy(words, name, sizeof words);
    uint32_t sequence = __atomic_load_n(&governor_name.sequence, __ATOMIC_RELAXED);
    for (;;) {
        if ((sequence & 1) == 0 &&
            __atomic_compare_exchange_n(&governor_name.sequence, &sequence, sequence + 1, true,
                                        __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
            break;
        }
        sequence = __atomic_load_n(&governor_name.sequence, __ATOMIC_RELAXED);
    }
    for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
        __atomic_store_n(&governor_name.words[i], words[i], __ATOMIC_RELAXED);
    }
    __atomic_store_n(&governor_name.sequence, sequence + 2, __ATOMIC_RELEASE);
}

void load_governor_name(char (&name)[kGovernorNameSize]) {
    uint32_t words[sizeof governor_name.words / sizeof governor_name.words[0]];
    uint32_t before = 0;
    uint32_t after = 0;
    do {
        before = __atomic_load_n(&governor_name.sequence, __ATOMIC_ACQUIRE);
        for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
            words[i] = __atomic_load_n(&governor_name.words[i], __ATOMIC_RELAXED);
        }
        // A read-modify-write rather than a plain load keeps the copies
        // above from moving past the second look at the counter.
        after = __atomic_fetch_add(&governor_name.sequence, 0, __ATOMIC_ACQ_REL);
    } while ((before & 1) != 0 || before != after);
    memcpy(name, words, sizeof words);
    // The name is always terminated, even if a file held 19 bytes.
    name[kGovernorNameSize - 1] = '\0';
}
