#pragma once

#include <string>
#include <vector>

#include <utils/Errors.h>

namespace android {

// What a hosted service does with transactions other than the descriptor
// query.
enum class Behaviour {
    Echo,    // answers i32 CODE, then a copy of the values received
    Fail,    // answers with an error status
    NoDesc,  // like Echo, but fails the descriptor query too
};

struct ServiceSpec {
    std::string name;
    std::string descriptor;
    Behaviour behaviour = Behaviour::Echo;
};

struct HostArguments {
    bool background = false;
    std::string recordFile;  // empty: no record
    std::vector<ServiceSpec> services;
};

// Parses the command line; on a mistake, returns BAD_VALUE with one line
// (without the program name) in problem.
android::status_t parseHostArguments(int argc, char** argv, HostArguments* out,
                                     std::string* problem);

}  // namespace android
