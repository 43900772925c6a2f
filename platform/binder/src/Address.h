#pragma once

#include <sys/types.h>

#include <string>

#include <utils/Errors.h>

// Where processes meet: abstract-namespace Unix sockets whose names are
// fixed, so that nothing in the environment can redirect a client; a
// private network namespace keeps each set of processes apart.
namespace android::address {

std::string forServiceManager();
std::string forProcess(pid_t pid);

// A blocking, connected stream socket, or a negative errno (-ECONNREFUSED
// when nothing listens there).
int connectTo(const std::string& address);

// A non-blocking listening socket, or a negative status (ALREADY_EXISTS
// when another process listens there).
int listenAt(const std::string& address);

}  // namespace android::address
