#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utils/TextOutput.h>

namespace bench {

// Sends standard output to /dev/null while a benchmark runs.
class QuietStdout {
public:
    QuietStdout() : mSaved(dup(1)) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        android::aout.flush();
        dup2(mSaved, 1);
        close(mSaved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int mSaved;
};

}  // namespace bench
