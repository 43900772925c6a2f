#include "platform_world.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <binder/Binder.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <testsupport/daemons.h>
#include <testsupport/proc_status.h>
#include <testsupport/wire.h>
#include <utils/String8.h>

namespace platform_world {

void startManager(const std::vector<std::string>& extra, const std::vector<std::string>& wrapper) {
    testsupport::start_daemon("servicemanager", extra, wrapper);
}

std::vector<std::string> staleNameArguments(size_t count) {
    std::vector<std::string> arguments;
    for (size_t i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        // Pads on the left to 40 characters, so 7 becomes 39 letters and a 7, and 12 becomes 38
        // letters and 12. The trailing number keeps the names distinct.
        name.insert(0, 40 - name.size(), 'n');
        arguments.push_back("--stale");
        arguments.push_back(name);
    }
    return arguments;
}

void startHost(const std::vector<std::string>& arguments) {
    testsupport::start_daemon("servicehost", arguments);
}

pid_t daemonPid(const std::string& program) {
    return testsupport::find_process(program);
}

void killDaemon(const std::string& program) {
    const pid_t pid = daemonPid(program);
    // Must come before kill, which treats zero and negative values as process groups rather than
    // one process.
    ASSERT_GT(pid, 0) << program << " is not running";
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    // Waits until the killed child is reaped, so it is gone on return and leaves no zombie. A
    // signal that interrupts the wait only restarts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

android::sp<android::IServiceManager> manager() {
    android::sp<android::IServiceManager> sm = android::defaultServiceManager();
    // Records a failure but still returns the null pointer, so callers must check it, as
    // listedNames does.
    EXPECT_NE(sm, nullptr) << "no service manager";
    return sm;
}

android::sp<android::IBinder> checked(const std::string& name) {
    android::sp<android::IBinder> service;
    android::sp<android::IServiceManager> sm = manager();
    if (sm != nullptr) {
        EXPECT_EQ(sm->checkService(android::String16(name.c_str()), &service), android::OK) << name;
    }
    return service;
}

std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    android::sp<android::IServiceManager> sm = manager();
    if (sm == nullptr)
        return names;
    android::Vector<android::String16> listed;
    EXPECT_EQ(sm->listServices(&listed), android::OK);
    for (const android::String16& name : listed) {
        names.emplace_back(android::String8(name).c_str());
    }
    return names;
}

// Returns the status field of the reply, or 1, which differs from android::OK, if the send falls
// short or no frame can be read. MSG_NOSIGNAL turns a closed peer into an error instead of a
// SIGPIPE that would end the test process.
int32_t request(int fd, const std::vector<uint8_t>& frame) {
    if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
        return 1;
    std::vector<uint8_t> reply;
    if (!testsupport::wire::read_frame(fd, &reply))
        return 1;
    return int32_t(testsupport::wire::field(reply.data(), testsupport::wire::kStatusAt));
}

std::vector<uint8_t> registration(const char* name) {
    android::Parcel data;
    data.writeString16(android::String16(name));
    // The binder is a temporary and the parcel does not keep it alive, so the frame describes an
    // object that is gone by the time it is sent.
    data.writeStrongBinder(android::sp<android::IBinder>(new android::BBinder));
    return testsupport::wire::request_frame(
        0, android::service_manager_protocol::kAddService,
        std::vector<uint8_t>(data.data(), data.data() + data.dataSize()));
}

RawPeer::RawPeer() : mFd(testsupport::wire::connect_to(testsupport::wire::manager_address())) {}

RawPeer::~RawPeer() {
    if (mFd >= 0)
        close(mFd);
}

void RawPeer::send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

void RawPeer::sendPassing(const std::vector<uint8_t>& bytes, size_t descriptors) {
    std::vector<int> passed(descriptors, STDERR_FILENO);
    // CMSG_SPACE includes the trailing padding and sizes the buffer, while CMSG_LEN below leaves
    // it out. With three descriptors on 64-bit Linux that is 32 bytes against 28.
    std::vector<char> control(CMSG_SPACE(passed.size() * sizeof(int)));
    iovec part{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(passed.size() * sizeof(int));
    memcpy(CMSG_DATA(c), passed.data(), passed.size() * sizeof(int));
    ASSERT_EQ(sendmsg(mFd, &message, MSG_NOSIGNAL), ssize_t(bytes.size())) << strerror(errno);
}

// Sends the same bytes again and again without waiting. True means the peer is still connected but
// the buffers are full; false means another error. The bytes must not be empty, or the loop would
// never end. A partial send is not resumed, so the stream may stop in the middle of a frame.
bool RawPeer::sendUntilFull(const std::vector<uint8_t>& bytes) {
    for (;;) {
        ssize_t n = ::send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// The status is written even when the result is false; it then holds kNoReply.
bool RawPeer::readReplyStatus(int32_t* status) {
    *status = testsupport::wire::read_reply_status(mFd);
    return *status != testsupport::wire::kNoReply;
}

std::vector<uint8_t> registrationFrame(const std::string& name) {
    android::Parcel data;
    // Going through c_str cuts the name at its first zero byte.
    data.writeString16(android::String16(name.c_str()));
    data.writeStrongBinder(android::sp<android::IBinder>(new android::BBinder));
    return testsupport::wire::request_frame(
        0, android::service_manager_protocol::kAddService,
        std::vector<uint8_t>(data.data(), data.data() + data.dataSize()));
}

}  // namespace platform_world
