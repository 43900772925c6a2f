// A program started with standard input, output and error closed: nothing
// the platform opens for it may take their numbers, or text written to
// standard output would land in a connection.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include <binder/Binder.h>
#include <binder/BinderServer.h>
#include <binder/Parcel.h>
#include <testsupport/process.h>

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
            android::sp<android::IBinder> service = manager->checkService(android::String16("a"));
            android::Parcel data, reply;
            if (service == nullptr || service->transact(1, data, &reply) != android::OK)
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

}  // namespace
