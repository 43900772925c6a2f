#pragma once

#include <cstdio>

#include <testsupport/process.h>

namespace bench {

// Whether a daemon's start (testsupport::launch_daemon, host_services)
// succeeded; when it did not, its error goes to standard error.
inline bool started(const testsupport::RunResult& run) {
    if (run.status != 0)
        fputs(run.err.c_str(), stderr);
    return run.status == 0;
}

}  // namespace bench
