#include <testsupport/stderr_capture.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

[[noreturn]] void fail(const char* step) {
    throw std::runtime_error(std::string("capturing standard error: ") + step + ": " +
                             strerror(errno));
}

}  // namespace

StderrCapture::StderrCapture() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        fail("pipe2");
    read_end_ = ends[0];
    write_end_ = ends[1];
    // Blocking on the writers' side: a line is never dropped.
    if (fcntl(write_end_, F_SETFL, 0) != 0)
        fail("fcntl");
    saved_stderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_stderr_ < 0)
        fail("dup");
    resume();
    reader_ = std::thread(&StderrCapture::read_until_closed, this);
}

StderrCapture::~StderrCapture() {
    pause();
    // The last write end: the reader sees the end of the pipe and stops.
    close(write_end_);
    reader_.join();
    close(read_end_);
    close(saved_stderr_);
}

void StderrCapture::pause() {
    fflush(stderr);
    dup2(saved_stderr_, STDERR_FILENO);
}

void StderrCapture::resume() {
    fflush(stderr);
    if (dup2(write_end_, STDERR_FILENO) < 0)
        fail("dup2");
}

std::string StderrCapture::take() {
    fflush(stderr);
    std::lock_guard<std::mutex> hold(mutex_);
    // Whatever a finished write put in the pipe is read here, if the reader
    // has not moved it yet.
    drain();
    std::string text;
    text.swap(text_);
    return text;
}

void StderrCapture::drain() {
    char buffer[65536];
    for (ssize_t count; (count = read(read_end_, buffer, sizeof buffer)) != 0;) {
        if (count > 0)
            text_.append(buffer, static_cast<size_t>(count));
        else if (errno != EINTR)
            return;
    }
}

void StderrCapture::read_until_closed() {
    pollfd ready = {read_end_, POLLIN, 0};
    for (;;) {
        if (poll(&ready, 1, -1) < 0 && errno != EINTR)
            return;
        std::lock_guard<std::mutex> hold(mutex_);
        drain();
        // Hung up with nothing left: every write end is closed.
        if ((ready.revents & POLLHUP) != 0 && (ready.revents & POLLIN) == 0)
            return;
    }
}

}  // namespace testsupport
