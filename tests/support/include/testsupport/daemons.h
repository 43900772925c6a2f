#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <testsupport/process.h>

namespace testsupport {

// Starts the project's daemon program (servicemanager, servicehost) with
// --daemon and arguments, under wrapper when one is given (a command such as
// {"prlimit", "--nofile=40"} that then runs it), and returns once the daemon
// serves or has failed to start: status 0, or the daemon's status and its
// error in err.
RunResult launch_daemon(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& wrapper = {});

// Services a host takes at most, so that its command line stays well inside
// the kernel's limit on arguments.
constexpr size_t kServicesPerHost = 10000;

// Hosts the services from first up to (not including) last, as service(i)
// gives each one's NAME=DESCRIPTOR argument, in as many hosts as
// kServicesPerHost makes; the result of the first host that failed to start,
// or status 0.
RunResult host_services(size_t first, size_t last,
                        const std::function<std::string(size_t)>& service);

// As launch_daemon, failing the running test with the daemon's error when
// it does not start (in testsupport_daemons, with GoogleTest).
void start_daemon(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& wrapper = {});

// Whether this kernel gives a socket's peer as a process descriptor
// (SO_PEERPIDFD, Linux 6.5).
bool kernel_gives_peer_descriptors();
// What servicemanager says once it listens: how it binds names to
// processes, with the kernel's descriptors or, without them, by id and start
// time. The message alone, without the program's name.
std::string manager_binding_message(bool peer_descriptors = kernel_gives_peer_descriptors());

}  // namespace testsupport
