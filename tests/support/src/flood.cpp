#include <testsupport/flood.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <testsupport/wire.h>

namespace testsupport {

namespace {

// How long one send may block before the child gives up on that connection,
// so that a daemon that neither reads nor closes cannot hang the flood.
constexpr timeval kSendPatience{10, 0};

bool send_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void fail(int report, const char* what) {
    dprintf(report, "error %s: %s\n", what, strerror(errno));
    _exit(1);
}

// Room for every connection, raised while still root: nobody may not.
void raise_descriptor_limit(int report, size_t count) {
    const rlim_t wanted = count + 64;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        fail(report, "getrlimit");
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = wanted;
    if (limit.rlim_max < wanted)
        limit.rlim_max = wanted;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        fail(report, "setrlimit");
}

[[noreturn]] void run_flood(const std::string& address, size_t count,
                            const std::vector<uint8_t>& bytes, int report, int release) {
    raise_descriptor_limit(report, count);
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
        fail(report, "cannot become nobody");
    }
    std::vector<int> held;
    held.reserve(count);
    size_t fully_sent = 0;
    for (size_t i = 0; i < count; ++i) {
        const int fd = wire::connect_to(address);
        if (fd < 0)
            fail(report, "connect");
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kSendPatience, sizeof kSendPatience);
        if (send_all(fd, bytes))
            ++fully_sent;
        held.push_back(fd);
    }
    dprintf(report, "ready %zu\n", fully_sent);
    char byte;
    while (read(release, &byte, 1) != 0 && errno == EINTR) {
    }
    _exit(0);
}

}  // namespace

bool can_switch_to_nobody() {
    std::ifstream map("/proc/self/uid_map");
    uint64_t inside = 0, outside = 0, length = 0;
    while (map >> inside >> outside >> length) {
        if (inside <= kNobody && kNobody - inside < length &&
            outside + (kNobody - inside) == kNobody)
            return geteuid() == 0;
    }
    return false;
}

Flood::Flood(const std::string& address, size_t count, std::vector<uint8_t> bytes) {
    int report[2], release[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return;
    }
    mChild = fork();
    if (mChild == 0) {
        close(report[0]);
        close(release[1]);
        run_flood(address, count, bytes, report[1], release[0]);
    }
    close(report[1]);
    close(release[0]);
    mReport = report[0];
    mRelease = release[1];
}

Flood::~Flood() {
    stop();
}

bool Flood::wait_ready() {
    if (mChild < 0) {
        mError = "no flood process";
        return false;
    }
    std::string line;
    char c;
    for (;;) {
        const ssize_t n = read(mReport, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    if (sscanf(line.c_str(), "ready %zu", &mFullySent) == 1)
        return true;
    mError = line.empty() ? "the flood process ended before it was ready" : line;
    return false;
}

void Flood::stop() {
    for (int* fd : {&mRelease, &mReport}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    if (mChild > 0) {
        int status = 0;
        while (waitpid(mChild, &status, 0) < 0 && errno == EINTR) {
        }
    }
    mChild = -1;
}

}  // namespace testsupport
