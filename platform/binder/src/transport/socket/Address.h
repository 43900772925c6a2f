#pragma once

#include <sys/types.h>

#include <string>

#include <utils/Errors.h>
#include <utils/UniqueFd.h>

// Where processes meet: Unix sockets in a runtime place (RuntimePlace.h)
// that only their user can write, so no other user can take an address;
// and a client checks who answers there before it talks.
namespace android::address {

// Socket names within a place.
std::string managerName();
std::string processName(pid_t pid);

// A blocking, connected stream socket, in out, to a service manager run by
// root or by this process's user, from the first place where one answers;
// otherwise a negative errno (-ECONNREFUSED when none does, -ETIMEDOUT when
// a connect waited exchangeDeadline() for a listener that accepts nothing).
status_t connectToManager(UniqueFd* out);
// The same for the serving process pid, which must be the one answering;
// without waitForRoom, -EAGAIN rather than a wait for room in a full queue.
status_t connectToProcess(pid_t pid, UniqueFd* out, bool waitForRoom = true);

// Connections a listening socket queues before they are accepted; a
// connect past them waits for room. Few: a client's connect waits behind
// those queued before it, however fast others connect and close.
constexpr int kListenBacklog = 64;

// A non-blocking socket, in out, listening at name in this process's own place,
// mode 0666 (the place's own mode decides who reaches it), its path, for
// messages, in path; a socket left there by a process that is gone is
// replaced. Otherwise a negative status (ALREADY_EXISTS when a process
// answers there) with one line in problem. The socket is bound, replaced
// and removed through the place's descriptor, never by path.
// The socket is removed when the loop closes it (closeListener) or, at the
// latest, when this process exits. Once listening, removes from the place
// the addresses that killed processes could not remove themselves.
status_t listenAt(const std::string& name, UniqueFd* out, std::string* path, std::string* problem);
// Closes a socket from listenAt and removes it from its place.
void closeListener(UniqueFd listener, const std::string& path);

}  // namespace android::address
