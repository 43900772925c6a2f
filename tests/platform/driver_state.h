#pragma once

#include <string>
#include <vector>

// The kernel's binder driver as its debugfs state shows it, for tests on
// the driver: the lines of the test's own device, and what they say.
namespace driver_state {

// Why deviceWithState() gave none: the detail of a skip.
constexpr const char* kNoState =
    "no binder driver (TARSEL_BINDER_DEVICE names none) or its state cannot be read (no debugfs)";

// The test's binder device by name, with its state readable; empty when
// either is missing.
std::string deviceWithState();

// The lines of the driver's state that belong to device, the test's own:
// every process on it is one of this test's.
std::vector<std::string> stateOf(const std::string& device);

// The references the processes of state hold.
std::vector<std::string> references(const std::vector<std::string>& state);

// A thread's looper flags, as the driver prints them in its state.
constexpr unsigned kRegistered = 0x01;  // a looper the driver asked for
constexpr unsigned kEntered = 0x02;     // a looper the process made itself
constexpr unsigned kExited = 0x04;

// The looper flags of each thread, process by process.
std::vector<std::vector<unsigned>> looperStates(const std::vector<std::string>& state);

// A node as the driver prints it: its debug id, and its counts (hs hw ls lw
// is iw tr: whether the owner holds it strongly and weakly, the local
// strong and weak counts, the internal strong count, the references to it,
// the temporary ones).
struct Node {
    int id = 0;
    std::vector<int> counts;
};
// The nodes among state's lines.
std::vector<Node> nodes(const std::vector<std::string>& state);
// The nodes whose process has gone while something still held them, on
// every device: the driver frees each once its last count is given back.
std::vector<Node> deadNodes();

// State as text, one line each, for a failure's message.
std::string shown(const std::vector<std::string>& state);

}  // namespace driver_state
