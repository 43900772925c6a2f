#include "platform_world.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <utils/String8.h>

namespace platform_world {

namespace {

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void startDaemon(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--daemon"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    testsupport::RunResult run = testsupport::run_program(program, all);
    ASSERT_EQ(run.status, 0) << program << ": " << run.err;
}

constexpr uint32_t kMagic = 0x52444E42;
constexpr size_t kHeaderSize = kFrameHeaderSize;
constexpr size_t kLengthAt = 24;
constexpr size_t kStatusAt = 20;

std::vector<uint8_t> frame(uint32_t kind, uint32_t objectId, uint32_t code, int32_t status,
                           const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes(kHeaderSize + payload.size());
    put32(bytes, 0, kMagic);
    put32(bytes, 4, kind);
    put32(bytes, 8, objectId);
    put32(bytes, 12, code);
    put32(bytes, kStatusAt, uint32_t(status));
    put32(bytes, kLengthAt, uint32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), bytes.begin() + kHeaderSize);
    return bytes;
}

}  // namespace

void startManager(const std::vector<std::string>& extra) {
    startDaemon("servicemanager", extra);
}

void startHost(const std::vector<std::string>& arguments) {
    startDaemon("servicehost", arguments);
}

android::sp<android::IServiceManager> manager() {
    android::sp<android::IServiceManager> sm = android::defaultServiceManager();
    EXPECT_NE(sm, nullptr) << "no service manager";
    return sm;
}

std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    for (const android::String16& name : manager()->listServices()) {
        names.emplace_back(android::String8(name).c_str());
    }
    return names;
}

std::vector<uint8_t> requestFrame(uint32_t objectId, uint32_t code,
                                  const std::vector<uint8_t>& payload) {
    return frame(1, objectId, code, 0, payload);
}

std::vector<uint8_t> replyFrame(int32_t status, const std::vector<uint8_t>& payload) {
    return frame(2, 0, 0, status, payload);
}

void announceLength(std::vector<uint8_t>& frame, uint32_t length) {
    put32(frame, kLengthAt, length);
}

RawPeer::RawPeer() {
    mFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const char name[] = "\0android.servicemanager";
    memcpy(address.sun_path, name, sizeof name - 1);
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + sizeof name - 1);
    if (connect(mFd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(mFd);
        mFd = -1;
    }
}

RawPeer::~RawPeer() {
    if (mFd >= 0)
        close(mFd);
}

void RawPeer::send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

bool RawPeer::sendUntilFull(const std::vector<uint8_t>& bytes) {
    for (;;) {
        ssize_t n = ::send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool RawPeer::readReplyStatus(int32_t* status) {
    std::vector<uint8_t> header(kHeaderSize);
    size_t have = 0;
    while (have < header.size()) {
        ssize_t n = recv(mFd, header.data() + have, header.size() - have, 0);
        if (n <= 0)
            return false;
        have += size_t(n);
    }
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= uint32_t(header[kStatusAt + size_t(i)]) << (8 * i);
    *status = int32_t(word);
    return true;
}

}  // namespace platform_world
