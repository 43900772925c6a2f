#include <testsupport/flood.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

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

// Descriptors a flood process keeps for itself besides its connections.
constexpr rlim_t kSpareDescriptors = 64;
// More than any flood here opens, and within every size_t.
constexpr rlim_t kMostPerProcess = 1u << 20;

// The connections one flood process may hold: its hard limit on
// descriptors, less a few, since nobody may not raise it.
size_t connections_per_process() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max <= 2 * kSpareDescriptors)
        return static_cast<size_t>(kSpareDescriptors);
    return static_cast<size_t>(std::min(limit.rlim_max - kSpareDescriptors, kMostPerProcess));
}

void use_every_descriptor(int report) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        fail(report, "getrlimit");
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        fail(report, "setrlimit");
}

// Closes every descriptor a child inherited but its two pipe ends, so that
// it holds no copy of another flood's release: each flood stops on its own.
void keep_only(int report, int release) {
    const auto low = static_cast<unsigned>(std::min(report, release));
    const auto high = static_cast<unsigned>(std::max(report, release));
    close_range(3, low - 1, 0);
    close_range(low + 1, high - 1, 0);
    close_range(high + 1, ~0u, 0);
}

void become(uid_t user, int report) {
    if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
        setresuid(user, user, user) != 0) {
        fail(report, "cannot become the flooding user");
    }
}

[[noreturn]] void run_flood(const std::string& address, size_t count,
                            const std::vector<uint8_t>& bytes, uid_t user, int report,
                            int release) {
    use_every_descriptor(report);
    become(user, report);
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

// The longest a churn runs, should its test never stop it.
constexpr auto kLongestChurn = std::chrono::seconds(60);

[[noreturn]] void run_churn(const std::string& address, int report, int release) {
    become(kNobody, report);
    const auto end = std::chrono::steady_clock::now() + kLongestChurn;
    size_t made = 0;
    pollfd stopped{release, POLLIN, 0};
    while (poll(&stopped, 1, 0) == 0 && std::chrono::steady_clock::now() < end) {
        const int fd = wire::connect_to(address);
        if (fd >= 0) {
            ++made;
            close(fd);
        }
    }
    dprintf(report, "%zu\n", made);
    _exit(0);
}

}  // namespace

bool can_switch_to_nobody() {
    return geteuid() == 0 && can_act_as(kNobody);
}

ConnectChurn::ConnectChurn(const std::string& address, size_t processes) {
    int report[2], release[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return;
    }
    for (size_t i = 0; i < processes; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            keep_only(report[1], release[0]);
            run_churn(address, report[1], release[0]);
        }
        if (child > 0)
            mChildren.push_back(child);
    }
    close(report[1]);
    close(release[0]);
    mReport = report[0];
    mRelease = release[1];
}

ConnectChurn::~ConnectChurn() {
    stop();
}

void ConnectChurn::stop() {
    if (mRelease >= 0)
        close(mRelease);
    mRelease = -1;
    for (pid_t child : mChildren) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    mChildren.clear();
    if (mReport < 0)
        return;
    FILE* counts = fdopen(mReport, "r");
    mReport = -1;
    if (counts == nullptr)
        return;
    size_t made = 0;
    while (fscanf(counts, "%zu", &made) == 1)
        mConnections += made;
    fclose(counts);
}

Flood::Flood(const std::string& address, size_t count, const std::vector<uint8_t>& bytes,
             uid_t user) {
    int report[2], release[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return;
    }
    // As many processes as their descriptor limits need; each reports one
    // line, short enough to reach the pipe whole.
    const size_t share = connections_per_process();
    for (size_t start = 0; start < count; start += share) {
        const pid_t child = fork();
        if (child == 0) {
            keep_only(report[1], release[0]);
            run_flood(address, std::min(share, count - start), bytes, user, report[1], release[0]);
        }
        if (child > 0)
            mChildren.push_back(child);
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
    if (mReport < 0) {
        mError = "no flood process";
        return false;
    }
    FILE* lines = fdopen(dup(mReport), "r");
    if (lines == nullptr) {
        mError = std::string("fdopen: ") + strerror(errno);
        return false;
    }
    mFullySent = 0;
    char line[256];
    size_t ready = 0;
    while (ready < mChildren.size() && fgets(line, sizeof line, lines) != nullptr) {
        size_t sent = 0;
        if (sscanf(line, "ready %zu", &sent) != 1) {
            mError = line;
            mError.erase(mError.find_last_not_of('\n') + 1);
            break;
        }
        mFullySent += sent;
        ++ready;
    }
    fclose(lines);
    if (ready == mChildren.size())
        return true;
    if (mError.empty())
        mError = "a flood process ended before it was ready";
    return false;
}

void Flood::stop() {
    for (int* fd : {&mRelease, &mReport}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    for (pid_t child : mChildren) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    mChildren.clear();
}

}  // namespace testsupport
