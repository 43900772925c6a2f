// Modules the loader must refuse: built with FAKE_TAG and FAKE_ID set, or
// with NO_RECORD for a library without HMI.

#include <hardware/hardware.h>

#ifndef NO_RECORD
extern "C" {
__attribute__((visibility("default"))) hw_module_t HMI = {
    FAKE_TAG, 1, 0, FAKE_ID, "fake", "tests", nullptr, nullptr, {},
};
}
#else
extern "C" {
__attribute__((visibility("default"))) int not_a_module = 0;
}
#endif
