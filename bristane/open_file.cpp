#include "open_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

namespace {

pthread_once_t standard_numbers_taken = PTHREAD_ONCE_INIT;
// Held for the short steps that keep the module's files off the standard
// numbers, and around each of the module's log lines, so that a line never
// meets a file of the module on descriptor 2; never across an open, which
// may wait as long as the file likes (a FIFO waits for its reader).
pthread_mutex_t standard_numbers_lock = PTHREAD_MUTEX_INITIALIZER;
// Under the lock: the opens under way, and what holds each standard number
// that was free when one of them began, until the last of them is done.
int opens_under_way = 0;
int placeholders[STDERR_FILENO + 1];
int placeholder_count = 0;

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

// Under the lock, as an open begins: every standard number still free (no
// /dev/null for it, or freed by the host since) gets an empty epoll set,
// the lowest free number being the one a new descriptor takes. Reading or
// writing it fails, as on a closed descriptor, and making it takes one
// number and waits for nothing.
void hold_free_standard_numbers() {
    while (placeholder_count <= STDERR_FILENO) {
        const int placeholder = epoll_create1(EPOLL_CLOEXEC);
        if (placeholder < 0)
            return;
        if (placeholder > STDERR_FILENO) {
            close(placeholder);
            return;
        }
        placeholders[placeholder_count++] = placeholder;
    }
}

// Under the lock, as the last open under way ends: the numbers free again.
void release_standard_numbers() {
    while (placeholder_count > 0)
        close(placeholders[--placeholder_count]);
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
    ++opens_under_way;
    hold_free_standard_numbers();
    unlock_standard_numbers();

    // With every standard number held, the file lands above them, and the
    // log lines of other threads go on meanwhile.
    int fd = open(path, flags | O_CLOEXEC);
    int error = errno;

    lock_standard_numbers();
    if (fd >= 0 && fd <= STDERR_FILENO) {
        // A standard number was free after all: no placeholder could be
        // made (nor, then, most opens), or the host closed a stream during
        // the open. Move the file above them, keeping the error of a failed
        // move for the caller.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        error = errno;
        close(fd);
        fd = moved;
    }
    if (--opens_under_way == 0)
        release_standard_numbers();
    unlock_standard_numbers();
    errno = error;
    return fd;
}
