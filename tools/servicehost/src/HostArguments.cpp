/*
 * Turns the host's command line into flags, a record file and a list of services to host. Each
 * argument that is no option goes through parseService(), which splits off the name and hands the
 * word after the last colon to parseBehaviour(). The first mistake ends the parse with a line in
 * problem, and what was stored in out before it stays there.
 */
#include "HostArguments.h"

#include <cstring>

namespace android {

namespace {

bool parseBehaviour(const std::string& word, Behaviour* behaviour) {
    if (word == "echo") {
        *behaviour = Behaviour::Echo;
    } else if (word == "fail") {
        *behaviour = Behaviour::Fail;
    } else if (word == "nodesc") {
        *behaviour = Behaviour::NoDesc;
    } else {
        return false;
    }
    return true;
}

// NAME=DESCRIPTOR[:BEHAVIOUR]; the behaviour follows the last colon.
bool parseService(const std::string& argument, ServiceSpec* spec) {
    const size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    spec->name = argument.substr(0, equals);
    spec->descriptor = argument.substr(equals + 1);
    const size_t colon = spec->descriptor.rfind(':');
    if (colon == std::string::npos)
        return true;
    // 'a=x:echo' gives descriptor 'x', but 'a=x:y' is refused, as 'y' is no behaviour: a
    // descriptor with a colon of its own needs a behaviour after it, as in 'a=x:y:echo'.
    if (!parseBehaviour(spec->descriptor.substr(colon + 1), &spec->behaviour))
        return false;
    spec->descriptor.resize(colon);
    return true;
}

}  // namespace

android::status_t parseHostArguments(int argc, char** argv, HostArguments* out,
                                     std::string* problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--daemon") {
            out->background = true;
        } else if (argument == "--record") {
            // ++i below must not step onto argv[argc], which is null.
            if (i + 1 == argc) {
                *problem = "--record needs a file";
                return android::BAD_VALUE;
            }
            out->recordFile = argv[++i];
        } else {
            ServiceSpec spec;
            if (!parseService(argument, &spec)) {
                *problem = "bad service argument '" + argument +
                           "' (want NAME=DESCRIPTOR[:echo|fail|nodesc])";
                return android::BAD_VALUE;
            }
            out->services.push_back(std::move(spec));
        }
    }
    if (out->services.empty()) {
        *problem = "no service given (want NAME=DESCRIPTOR[:echo|fail|nodesc]...)";
        return android::BAD_VALUE;
    }
    return android::OK;
}

}  // namespace android
