#include "raw_service.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include <binder/Binder.h>
#include <binder/IServiceManager.h>

#include "platform_world.h"

namespace {

bool read_exactly(int fd, uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

uint32_t word_at(const uint8_t* bytes, size_t at) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word |= uint32_t{bytes[at + i]} << (8 * i);
    return word;
}

}  // namespace

RawService::RawService(const std::string& name, Responder responder)
    : mResponder(std::move(responder)) {
    // This process's own binder address, where proxies of its binders connect.
    const std::string address = std::string(1, '\0') + "android.binder." + std::to_string(getpid());
    mListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    memcpy(where.sun_path, address.data(), address.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
    EXPECT_EQ(bind(mListener, reinterpret_cast<sockaddr*>(&where), length), 0) << strerror(errno);
    EXPECT_EQ(listen(mListener, 16), 0);
    EXPECT_EQ(pipe(mStop), 0);
    mThread = std::thread([this] { serve(); });

    android::sp<android::IBinder> binder = new android::BBinder();
    EXPECT_EQ(platform_world::manager()->addService(android::String16(name.c_str()), binder),
              android::OK);
}

RawService::~RawService() {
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
    std::vector<uint8_t> header(platform_world::kFrameHeaderSize);
    while (read_exactly(connection, header.data(), header.size())) {
        std::vector<uint8_t> payload(word_at(header.data(), 24));
        if (!read_exactly(connection, payload.data(), payload.size()))
            return;
        Answer reply = mResponder(word_at(header.data(), 12));
        if (send(connection, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL) < 0)
            return;
        if (reply.hang_up)
            return;
    }
}
