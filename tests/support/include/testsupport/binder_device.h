#pragma once

namespace testsupport {

// Where CTest gave the test a Binder device of its own (a resource of type
// "binder", as the driver test preset does), names it in TARSEL_BINDER_DEVICE
// for the platform in the test and in every daemon it starts, once no
// process of an earlier test is left on it: the driver keeps one context
// manager per device, and lets it go only after its process has gone.
// Exits with one line when the device stays taken. Does nothing otherwise.
void use_binder_device_given_by_ctest();

}  // namespace testsupport
