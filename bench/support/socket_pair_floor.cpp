/*
 * Times a ping-pong between the benchmark's thread and a server thread that answers each
 * request-sized read with a reply-sized write. Only the byte counts matter, so the buffers stay
 * zero-filled.
 */
#include "socket_pair_floor.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <binder/Parcel.h>
#include <testsupport/wire.h>

namespace bench {

void descriptor_query_floor(benchmark::State& state, const char* descriptor) {
    // This parcel is never sent; it only gives the size of the reply's body.
    android::Parcel reply;
    reply.writeString16(android::String16(descriptor));
    const size_t request_size = testsupport::wire::kHeaderSize;
    const size_t reply_size = testsupport::wire::kHeaderSize + reply.dataSize();
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    std::thread server([&] {
        std::vector<char> buffer(reply_size);
        while (read(fds[1], buffer.data(), request_size) == static_cast<ssize_t>(request_size)) {
            if (write(fds[1], buffer.data(), reply_size) != static_cast<ssize_t>(reply_size))
                break;
        }
    });
    // One buffer serves both ways, as a reply is never smaller than a request.
    std::vector<char> buffer(reply_size);
    for (auto _ : state) {
        if (write(fds[0], buffer.data(), request_size) != static_cast<ssize_t>(request_size) ||
            read(fds[0], buffer.data(), reply_size) != static_cast<ssize_t>(reply_size)) {
            state.SkipWithError("socket pair failed");
            break;
        }
    }
    // Closing this end first makes the server's read return 0 and its loop end; otherwise join
    // would wait forever.
    close(fds[0]);
    server.join();
    close(fds[1]);
}

}  // namespace bench
