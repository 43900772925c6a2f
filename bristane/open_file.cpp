#include "open_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

namespace {

pthread_once_t standard_numbers_taken = PTHREAD_ONCE_INIT;
// Held from an open until its file is off the standard numbers, and around
// each of the module's log lines: a line never meets a file of the module
// on descriptor 2, even when the standard numbers could not all be taken.
pthread_mutex_t standard_numbers_lock = PTHREAD_MUTEX_INITIALIZER;

// Gives each standard descriptor that the host left closed /dev/null, once,
// before the module's first open. With 0-2 taken, no open can put a file of
// the module there, whatever other threads do; moving a file off a standard
// number after its open would leave it there for an instant, in which
// another thread's log line would go into it. /dev/null stays the host's
// stream from then on, inherited by its children as such: writes to it
// vanish instead of failing, and the host's own later opens no longer get
// that number, which a host that runs with a stream closed cannot count on
// anyway (any library's open may take it).
void take_closed_standard_numbers() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int null_fd = open("/dev/null", O_RDWR);
        // Above 2: another thread took the closed number first.
        if (null_fd > STDERR_FILENO)
            close(null_fd);
    }
}

}  // namespace

void lock_standard_numbers() {
    pthread_mutex_lock(&standard_numbers_lock);
}

void unlock_standard_numbers() {
    pthread_mutex_unlock(&standard_numbers_lock);
}

int open_file(const char* path, int flags) {
    pthread_once(&standard_numbers_taken, take_closed_standard_numbers);
    lock_standard_numbers();
    int fd = open(path, flags | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) {
        // A standard number was free after all: /dev/null could not be
        // opened, another thread of the host held the number for a moment,
        // or the host closed a stream after the module's first open. Move
        // the file above them, keeping the error of a failed move for the
        // caller.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int error = errno;
        close(fd);
        errno = error;
        fd = moved;
    }
    const int error = errno;
    unlock_standard_numbers();
    errno = error;
    return fd;
}
