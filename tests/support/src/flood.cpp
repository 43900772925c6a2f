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

// Until released: on every connection, a whole reply read, then bytes sent
// again. A connection the daemon closed is left out.
void keep_asking(std::vector<int>& held, const std::vector<uint8_t>& bytes, int release) {
    std::vector<pollfd> ready;
    for (int fd : held)
        ready.push_back({fd, POLLIN, 0});
    ready.push_back({release, POLLIN, 0});
    std::vector<uint8_t> reply;
    for (;;) {
        if (poll(ready.data(), ready.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready.back().revents != 0)
            return;
        for (size_t i = 0; i + 1 < ready.size(); ++i) {
            if (ready[i].fd < 0 || ready[i].revents == 0)
                continue;
            if (!wire::read_frame(ready[i].fd, &reply) || !wire::send_all(ready[i].fd, bytes))
                ready[i].fd = -1;
        }
    }
}

[[noreturn]] void run_flood(const std::string& address, size_t count,
                            const std::vector<uint8_t>& bytes, uid_t user, Flood::Pace pace,
                            int report, int release) {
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
        if (wire::send_all(fd, bytes))
            ++fully_sent;
        held.push_back(fd);
    }
    dprintf(report, "ready %zu\n", fully_sent);
    if (pace == Flood::Pace::Busy)
        keep_asking(held, bytes, release);
    char byte;
    while (read(release, &byte, 1) != 0 && errno == EINTR) {
    }
    _exit(0);
}

// The longest a churn runs, should its test never stop it.
constexpr auto kLongestChurn = std::chrono::seconds(60);

[[noreturn]] void run_churn(const std::string& address, uid_t user, int report, int release) {
    become(user, report);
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

ReleasedChildren::ReleasedChildren(size_t count,
                                   const std::function<void(size_t, int, int)>& body) {
    int report[2], release[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return;
    android::UniqueFd reportEnd(report[1]);
    mReport.reset(report[0]);
    if (pipe2(release, O_CLOEXEC) != 0) {
        mReport.reset();
        return;
    }
    android::UniqueFd releaseEnd(release[0]);
    mRelease.reset(release[1]);
    for (size_t i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            keep_only(report[1], release[0]);
            body(i, report[1], release[0]);
            _exit(1);
        }
        if (child > 0)
            mChildren.push_back(child);
    }
}

void ReleasedChildren::release() {
    mRelease.reset();
    for (pid_t child : mChildren) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    mChildren.clear();
}

ConnectChurn::ConnectChurn(const std::string& address, size_t processes, uid_t user)
    : mChildren(processes, [&address, user](size_t, int report, int release) {
          run_churn(address, user, report, release);
      }) {}

ConnectChurn::~ConnectChurn() {
    stop();
}

void ConnectChurn::stop() {
    // Stopped already, or never started.
    if (mChildren.size() == 0)
        return;
    mChildren.release();
    FILE* counts = fdopen(dup(mChildren.report()), "r");
    if (counts == nullptr)
        return;
    size_t made = 0;
    while (fscanf(counts, "%zu", &made) == 1)
        mConnections += made;
    fclose(counts);
}

// As many processes as their descriptor limits need; each reports one line,
// short enough to reach the pipe whole.
Flood::Flood(const std::string& address, size_t count, const std::vector<uint8_t>& bytes,
             uid_t user, Pace pace)
    : mChildren((count + connections_per_process() - 1) / connections_per_process(),
                [&, share = connections_per_process()](size_t index, int report, int release) {
                    const size_t start = index * share;
                    run_flood(address, std::min(share, count - start), bytes, user, pace, report,
                              release);
                }) {}

Flood::~Flood() {
    stop();
}

bool Flood::wait_ready() {
    if (mChildren.report() < 0) {
        mError = "no flood process";
        return false;
    }
    FILE* lines = fdopen(dup(mChildren.report()), "r");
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
    mChildren.release();
}

}  // namespace testsupport
