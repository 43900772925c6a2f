#pragma once

namespace service {

// What a command leaves for the driver: the exit status so far, and whether
// the usage text is to be printed before the tool ends.
struct CommandOutcome {
    int status = 0;
    bool wants_usage = false;
};

}  // namespace service
