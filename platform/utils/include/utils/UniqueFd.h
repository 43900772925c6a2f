#pragma once

#include <unistd.h>

#include <cerrno>

namespace android {

// The one owner of a file descriptor: closes it when it goes, so that no
// path, an error path least of all, leaks one or closes it twice. Moves
// hand ownership on; release() gives it up to a caller that closes it.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : mFd(fd) {}
    ~UniqueFd() { reset(); }

    UniqueFd(UniqueFd&& other) noexcept : mFd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return mFd; }
    bool valid() const { return mFd >= 0; }

    // Closes the descriptor held, if any, and holds fd instead. errno is
    // kept, so that a caller can report the failure that led here.
    void reset(int fd = -1) {
        if (mFd >= 0) {
            const int saved = errno;
            ::close(mFd);
            errno = saved;
        }
        mFd = fd;
    }

    int release() {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }

private:
    int mFd = -1;
};

}  // namespace android
