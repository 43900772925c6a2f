#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include <binder/IServiceManager.h>
#include <testsupport/process.h>

// Daemons and raw peers for the cross-process tests. Each test runs in a
// private namespace, so the daemons it starts are its own.
namespace platform_world {

// Starts servicemanager --daemon with extra arguments, under wrapper when
// one is given (see testsupport::start_daemon); fails the test when it does
// not come up.
void startManager(const std::vector<std::string>& extra = {},
                  const std::vector<std::string>& wrapper = {});
// The manager's arguments for count --stale names of 40 characters, listed
// before every registered one: pages of the listing with no host behind them.
std::vector<std::string> staleNameArguments(size_t count);
// Starts servicehost --daemon with the given arguments.
void startHost(const std::vector<std::string>& arguments);

// The process id of the one running program (testsupport::find_process),
// or -1.
pid_t daemonPid(const std::string& program);
// Kills the running program at once, as a crash would, and reaps it: the
// test is its namespace's first process, which every daemon's end reaches.
void killDaemon(const std::string& program);

// The manager, failing the test when none is reachable.
android::sp<android::IServiceManager> manager();
// The service registered under name, null when none is; fails the test when
// the manager could not be asked.
android::sp<android::IBinder> checked(const std::string& name);

std::vector<std::string> listedNames();

// The status of the reply to one request frame sent over fd, or 1 when no
// reply came.
int32_t request(int fd, const std::vector<uint8_t>& frame);
// A registration of name for a binder of this process.
std::vector<uint8_t> registration(const char* name);

// A raw connection to the service manager, for sending what no proper
// client would.
class RawPeer {
public:
    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return mFd >= 0; }
    void send(const std::vector<uint8_t>& bytes);
    // Sends bytes with that many descriptors attached (SCM_RIGHTS), copies
    // of standard error.
    void sendPassing(const std::vector<uint8_t>& bytes, size_t descriptors);
    // Sends bytes over and over until the socket takes no more, since the
    // other end stopped reading; false if the connection failed instead.
    bool sendUntilFull(const std::vector<uint8_t>& bytes);
    // The reply's status field, or nothing when the manager closed the
    // connection instead of answering.
    bool readReplyStatus(int32_t* status);

private:
    int mFd = -1;
};

// The frame of a registration of name for a new binder of this process.
std::vector<uint8_t> registrationFrame(const std::string& name);

}  // namespace platform_world
