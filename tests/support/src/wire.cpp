/*
 * Speaks the framed socket protocol from the test side: it opens Unix stream sockets, builds
 * frames and reads replies. A frame is a fixed header of 32-bit little-endian fields followed by a
 * payload whose size the header gives. The public builders go through frame, and request_status
 * chains send_all, read_frame and field into one exchange. Because set_field works on finished
 * frames too, a test can alter one header field after building.
 */
#include <testsupport/wire.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testsupport::wire {

namespace {

// The returned length counts just the address bytes in use, not the whole structure or a
// terminator. An address that begins with a NUL byte therefore keeps its exact length.
socklen_t fill(const std::string& address, sockaddr_un* out) {
    *out = sockaddr_un{};
    out->sun_family = AF_UNIX;
    const size_t length = std::min(address.size(), sizeof out->sun_path);
    memcpy(out->sun_path, address.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
}

// Closes fd keeping errno, and returns -1.
int failed(int fd) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

std::vector<uint8_t> frame(uint32_t kind, uint32_t object_id, uint32_t code, int32_t status,
                           const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes(kHeaderSize + payload.size());
    set_field(bytes, kMagicAt, kMagic);
    set_field(bytes, kKindAt, kind);
    set_field(bytes, kObjectAt, object_id);
    set_field(bytes, kCodeAt, code);
    // The signed status travels as its bit pattern: -1 is sent as 0xFFFFFFFF, and
    // read_reply_status casts it back.
    set_field(bytes, kStatusAt, static_cast<uint32_t>(status));
    // Counts the payload alone, without the header.
    set_field(bytes, kLengthAt, static_cast<uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), bytes.begin() + kHeaderSize);
    return bytes;
}

}  // namespace

std::string manager_address() {
    return "/run/tarsel/servicemanager";
}

std::string process_address(pid_t pid) {
    return "/run/tarsel/binder." + std::to_string(pid);
}

int connect_to(const std::string& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un where;
    const socklen_t length = fill(address, &where);
    if (connect(fd, reinterpret_cast<sockaddr*>(&where), length) != 0)
        return failed(fd);
    return fd;
}

// The socket is bound but not listening, so a connection to it is refused until listen is called,
// as listen_at does.
int bind_to(const std::string& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un where;
    const socklen_t length = fill(address, &where);
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), length) != 0)
        return failed(fd);
    return fd;
}

int listen_at(const std::string& address) {
    const int fd = bind_to(address);
    if (fd < 0)
        return -1;
    if (listen(fd, 16) != 0)
        return failed(fd);
    return fd;
}

bool send_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error, where a plain send would raise
        // SIGPIPE and end the test process. send may also take only part of the bytes, hence the
        // offset.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// An end of stream before size bytes gives false, even if some were stored. A size of 0 succeeds
// without reading, which is how a frame with no payload completes.
bool read_exactly(int fd, void* bytes, size_t size) {
    auto* at = static_cast<uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool read_frame(int fd, std::vector<uint8_t>* frame) {
    frame->resize(kHeaderSize);
    if (!read_exactly(fd, frame->data(), kHeaderSize))
        return false;
    // Growing the vector keeps the header bytes but may move them, so the next read takes data()
    // afresh.
    frame->resize(kHeaderSize + field(frame->data(), kLengthAt));
    return read_exactly(fd, frame->data() + kHeaderSize, frame->size() - kHeaderSize);
}

int32_t read_reply_status(int fd) {
    std::vector<uint8_t> reply;
    if (!read_frame(fd, &reply))
        return kNoReply;
    return static_cast<int32_t>(field(reply.data(), kStatusAt));
}

// kNoReply covers both a failed send and a missing or incomplete reply; the caller cannot tell
// them apart.
int32_t request_status(int fd, const std::vector<uint8_t>& frame) {
    return send_all(fd, frame) ? read_reply_status(fd) : kNoReply;
}

std::vector<uint8_t> request_frame(uint32_t object_id, uint32_t code,
                                   const std::vector<uint8_t>& payload) {
    return frame(kRequest, object_id, code, 0, payload);
}

std::vector<uint8_t> list_page_request(uint64_t cursor) {
    std::vector<uint8_t> payload;
    // The high half goes first, though each word is little-endian. Cursor 0x100000002 becomes the
    // words 1, 1, 1, 2: tag, high half, tag, low half, 16 bytes in all.
    for (const uint64_t half : {cursor >> 32, cursor & 0xFFFFFFFFu}) {
        // The type tag of an i32, then its value, both little-endian.
        for (const uint32_t word : {uint32_t{1}, static_cast<uint32_t>(half)}) {
            for (size_t i = 0; i < 4; ++i)
                payload.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
    }
    return request_frame(0, 2, payload);
}

std::vector<uint8_t> first_list_page_request() {
    return list_page_request(0);
}

std::vector<uint8_t> reply_frame(int32_t status, const std::vector<uint8_t>& payload) {
    return frame(kReply, 0, 0, status, payload);
}

uint32_t field(const uint8_t* header, HeaderField at) {
    uint32_t value = 0;
    // Assembled byte by byte, so the host's own byte order does not matter: 78 56 34 12 reads as
    // 0x12345678.
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{header[at + i]} << (8 * i);
    return value;
}

// The frame must already reach at + 4 bytes; nothing is grown here.
void set_field(std::vector<uint8_t>& frame, HeaderField at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        frame[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Takes the frame by value, so the caller's original stays unchanged and can serve for further
// variants.
std::vector<uint8_t> with_field(std::vector<uint8_t> frame, HeaderField at, uint32_t value) {
    set_field(frame, at, value);
    return frame;
}

}  // namespace testsupport::wire
