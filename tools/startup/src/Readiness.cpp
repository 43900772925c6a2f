/*
 * Builds an address from the environment's socket name and sends one datagram to it. A failure
 * becomes a warning and a returned status, so the caller decides whether to go on.
 */
#include <startup/Readiness.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <startup/Report.h>
#include <utils/StatusText.h>
#include <utils/UniqueFd.h>

using android::status_t;
using android::UniqueFd;

namespace {

status_t sendReady() {
    const char* target = getenv("NOTIFY_SOCKET");
    if (target == nullptr || target[0] == '\0')
        return android::OK;
    const size_t length = strlen(target);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name that would exactly fill sun_path is refused too, so a path keeps a zero byte after
    // it.
    if ((target[0] != '/' && target[0] != '@') || length >= sizeof address.sun_path)
        return -EINVAL;
    memcpy(address.sun_path, target, length);
    // An abstract name is the bytes after a leading NUL, as long as given.
    if (target[0] == '@')
        address.sun_path[0] = '\0';
    // Counts the name's own bytes only: "@ready" gives the offset plus 6, the leading NUL
    // included. With the whole structure's size, the trailing zeros would become part of an
    // abstract name.
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);

    UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return -errno;
    static constexpr char kReady[] = "READY=1";
    ssize_t sent;
    do {
        sent = sendto(socket.get(), kReady, sizeof kReady - 1, MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&address), size);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? -errno : android::OK;
}

}  // namespace

status_t notifyReady() {
    const status_t status = sendReady();
    if (status != android::OK)
        report(Priority::Warning,
               std::string("cannot notify readiness: ") + android::statusText(status));
    return status;
}
