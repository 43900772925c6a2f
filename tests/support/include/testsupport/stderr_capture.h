#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// Takes this process's standard error (descriptor 2) for as long as it
// lives, unless paused, and gives back what was written to it. The bytes go through a pipe
// drained by a thread of its own: a writer never blocks on a full buffer,
// and a file-size limit that a test sets does not apply to the capture.
class StderrCapture {
public:
    StderrCapture();
    // Puts standard error back.
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written since the last call, up to this moment.
    std::string take();

    // Lets standard error through to where it went before, until resume():
    // a fuzzer's own reports between runs, without a new capture per run.
    void pause();
    void resume();

private:
    // Moves what the pipe holds into text_; called with mutex_ held.
    void drain();
    void read_until_closed();

    int saved_stderr_ = -1;
    int read_end_ = -1;
    int write_end_ = -1;
    std::mutex mutex_;
    std::string text_;
    std::thread reader_;
};

}  // namespace testsupport
