// A program started with standard input, output and error closed: nothing
// the platform opens for it may take their numbers, or text written to
// standard output would land in a connection.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <binder/Binder.h>
#include <binder/BinderServer.h>
#include <binder/CallingPeer.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <testsupport/process.h>
#include <testsupport/wait.h>

#include "platform_world.h"

using namespace platform_world;

namespace {

bool standardStreamsClosed() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            return false;
    }
    return true;
}

TEST(ClosedStandardStreams, TakeNoDescriptorOfTheLibrary) {
    startManager();
    startHost({"a=x.IA"});
    const testsupport::RunResult run = testsupport::run_in_child(
        [] {
            android::sp<android::IServiceManager> manager = android::defaultServiceManager();
            if (manager == nullptr)
                return 2;
            android::sp<android::IBinder> service;
            android::Parcel data, reply;
            if (manager->checkService(android::String16("a"), &service) != android::OK ||
                service == nullptr || service->transact(1, data, &reply) != android::OK)
                return 3;
            std::unique_ptr<android::BinderServer> server;
            std::string problem;
            if (android::BinderServer::create(&server) != android::OK ||
                server->listenForProcess(&problem) != android::OK)
                return 4;
            return standardStreamsClosed() ? 0 : 5;
        },
        testsupport::kAllClosed);
    EXPECT_EQ(run.status, 0) << "2: no manager, 3: no call, 4: no listener, 5: a standard stream "
                                "was taken";
}

// Answers with the number of the descriptor callingProcess() gives it, -1
// for none.
class CallerProbe : public android::BBinder {
protected:
    android::status_t onTransact(uint32_t, const android::Parcel&, android::Parcel* reply,
                                 uint32_t) override {
        android::UniqueFd caller;
        android::callingProcess(&caller);
        return reply->writeInt32(caller.get());
    }
};

// A process serving with its standard streams closed: the descriptor it is
// given of a caller takes none of their numbers either.
TEST(ClosedStandardStreams, TakeNoDescriptorOfACaller) {
    startManager();
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t served = fork();
    ASSERT_GE(served, 0);
    if (served == 0) {
        close(ready[0]);
        for (int fd = 0; fd <= 2; ++fd)
            close(fd);
        std::unique_ptr<android::BinderServer> server;
        std::string problem;
        android::sp<android::BBinder> probe = new CallerProbe;
        android::sp<android::IServiceManager> registry = android::defaultServiceManager();
        if (android::BinderServer::create(&server) != android::OK ||
            server->listenForProcess(&problem) != android::OK || registry == nullptr ||
            registry->addService(android::String16("probe"), probe) != android::OK) {
            _exit(1);
        }
        const char up = 1;
        if (write(ready[1], &up, 1) != 1)
            _exit(1);
        server->serve();
        _exit(0);
    }
    close(ready[1]);
    char up = 0;
    const bool serving = read(ready[0], &up, 1) == 1;
    close(ready[0]);
    int32_t number = -2;
    if (serving) {
        android::sp<android::IBinder> probe = checked("probe");
        android::Parcel data, reply;
        if (probe != nullptr && probe->transact(1, data, &reply) == android::OK)
            number = reply.readInt32();
    }
    kill(served, SIGKILL);
    waitpid(served, nullptr, 0);
    ASSERT_TRUE(serving) << "the serving process did not come up";
    ASSERT_NE(number, -2) << "the probe could not be called";
    ASSERT_NE(number, -1) << "no descriptor of the caller was given";
    EXPECT_GE(number, 3) << "the caller's descriptor took a standard stream's number";
}

// The daemons stand in for the platform's launcher: closed standard streams
// are /dev/null to them, and they serve as usual.
TEST(ClosedStandardStreams, LeaveTheDaemonsServing) {
    for (const char* program : {"servicemanager", "servicehost"}) {
        std::vector<std::string> arguments = {"--daemon"};
        if (std::string(program) == "servicehost")
            arguments.push_back("a=x.IA");
        testsupport::RunResult run =
            testsupport::run_program(program, arguments, "", testsupport::kAllClosed);
        EXPECT_EQ(run.status, 0) << program;
    }
    EXPECT_EQ(listedNames(), std::vector<std::string>{"a"});
}

// Starts program in the foreground with its standard error a pipe whose
// reader is gone; it dies with the test's namespace.
pid_t startWithDeadStandardError(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    return testsupport::spawn_command(testsupport::program_command(program, arguments), [] {
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], STDERR_FILENO) < 0)
            _exit(127);
        close(ends[0]);
        close(ends[1]);
    });
}

// A daemon whose standard error is a dead pipe writes its lines and goes
// on: the host says it waits for a manager, and the manager that comes
// later says how it binds names, and both serve.
TEST(DeadStandardError, LeavesTheDaemonsServing) {
    const pid_t host = startWithDeadStandardError("servicehost", {"a=x.IA"});
    // The host looks for a manager, and says it waits, right after it
    // listens.
    const std::string socket = "/run/tarsel/binder." + std::to_string(host);
    ASSERT_TRUE(testsupport::wait_until([&] { return access(socket.c_str(), F_OK) == 0; },
                                        std::chrono::seconds(30)));
    const pid_t manager = startWithDeadStandardError("servicemanager", {});
    EXPECT_TRUE(testsupport::wait_until(
        [] {
            return android::defaultServiceManager() != nullptr &&
                   listedNames() == std::vector<std::string>{"a"};
        },
        std::chrono::seconds(30)));
    for (const pid_t daemon : {host, manager}) {
        int status = 0;
        EXPECT_EQ(waitpid(daemon, &status, WNOHANG), 0) << "ended with status " << status;
    }
}

}  // namespace
