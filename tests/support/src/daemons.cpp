/*
 * Starts daemons with a check that lets the test go on after a failure, probes the kernel for
 * SO_PEERPIDFD, and words the message that goes with either answer.
 */
#include <testsupport/daemons.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <testsupport/process.h>

namespace testsupport {

void start_daemon(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& wrapper) {
    const RunResult run = launch_daemon(program, arguments, wrapper);
    EXPECT_EQ(run.status, 0) << program << ": " << run.err;
}

// Asks one end of a fresh socket pair for its peer's descriptor. Only ENOPROTOOPT means no: other
// errors, and a failed socketpair, count as yes.
bool kernel_gives_peer_descriptors() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return true;
    int descriptor = -1;
    socklen_t length = sizeof descriptor;
    const bool gives =
        getsockopt(ends[0], SOL_SOCKET, 77 /* SO_PEERPIDFD */, &descriptor, &length) == 0 ||
        errno != ENOPROTOOPT;
    // Still -1 unless the kernel gave a descriptor, which is then this process's to close.
    if (descriptor >= 0)
        close(descriptor);
    close(ends[0]);
    close(ends[1]);
    return gives;
}

std::string manager_binding_message(bool peer_descriptors) {
    return peer_descriptors ? "names are bound to their processes by the kernel's process "
                              "descriptors (SO_PEERPIDFD)"
                            : "names are bound to their processes by id and start time, read "
                              "from /proc: this kernel has no SO_PEERPIDFD";
}

}  // namespace testsupport
