#include "raw_service.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <binder/Binder.h>
#include <binder/IServiceManager.h>
#include <binder_private/ReferenceProtocol.h>
#include <testsupport/wire.h>

#include "platform_world.h"

RawService::RawService(const std::string& name, Responder responder)
    : mResponder(std::move(responder)) {
    // This process's own binder address, where proxies of its binders connect.
    mListener = testsupport::wire::listen_at(testsupport::wire::process_address(getpid()));
    EXPECT_GE(mListener, 0) << strerror(errno);
    EXPECT_EQ(pipe(mStop), 0);
    // The thread is started before registration, so a client that finds the name already has
    // someone to answer it.
    mThread = std::thread([this] { serve(); });

    android::sp<android::IBinder> binder = new android::BBinder();
    EXPECT_EQ(platform_world::manager()->addService(android::String16(name.c_str()), binder),
              android::OK);
}

RawService::~RawService() {
    // Closing the write end wakes poll through the read end. The other descriptors stay open until
    // the join, as the thread still polls them.
    close(mStop[1]);
    mThread.join();
    close(mStop[0]);
    close(mListener);
}

void RawService::serve() {
    for (;;) {
        pollfd fds[2] = {{mListener, POLLIN, 0}, {mStop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Tests for any event, because a closed pipe may report a hangup without POLLIN.
        if (fds[1].revents != 0)
            return;
        int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        answer(connection);
        close(connection);
    }
}

void RawService::answer(int connection) {
    using testsupport::wire::field;
    std::vector<uint8_t> request;
    while (testsupport::wire::read_frame(connection, &request)) {
        const uint32_t code = field(request.data(), testsupport::wire::kCodeAt);
        // A caller's reference taken or given back, which every serving
        // process answers before the calls that follow it.
        if (code == android::reference_protocol::kAcquire ||
            code == android::reference_protocol::kRelease) {
            const std::vector<uint8_t> done = testsupport::wire::reply_frame(0, {});
            if (send(connection, done.data(), done.size(), MSG_NOSIGNAL) < 0)
                return;
            continue;
        }
        Answer reply = mResponder(code);
        if (send(connection, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL) < 0)
            return;
        if (reply.hang_up)
            return;
    }
}
