#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    std::string out;
    std::string err;
    // The exit status, or 128 + the signal number when a signal ended it.
    int status = -1;
};

// What a program's standard output or error is: a pipe the test reads, a
// closed descriptor, or /dev/full, where every write fails.
enum class Stream { Captured, Closed, Full };
struct Streams {
    Stream out = Stream::Captured;
    Stream err = Stream::Captured;
    // Standard input too, which is otherwise the given input.
    bool closed_in = false;
};
// Standard input, output and error all closed.
constexpr Streams kAllClosed{Stream::Closed, Stream::Closed, true};

// Full path of a program built by the project (bin/NAME).
std::string program_path(const std::string& name);
// Full path of the library directory of the build (lib/tarsel/).
std::string library_dir();

// Runs a program built by the project with the given arguments (argv[0] is
// added), with standard input from input, and waits for it. Programs built
// for another machine run through the target's runner (an emulator).
RunResult run_program(const std::string& name, const std::vector<std::string>& args,
                      const std::string& input = "", const Streams& streams = {});

// Runs any command (argv[0] looked up in PATH).
RunResult run_command(const std::vector<std::string>& argv, const std::string& input = "",
                      const Streams& streams = {});

// Runs body in a child process of this one (forked, not executed), with its
// standard streams as streams say, and waits for it: body's result is the
// exit status. For the platform's libraries themselves with closed streams.
RunResult run_in_child(const std::function<int()>& body, const Streams& streams = {});

// Starts argv (argv[0] looked up in PATH) in a child process and returns
// its pid without waiting; in_child runs first in the child, to set its
// streams or environment. The caller reaps it.
int spawn_command(const std::vector<std::string>& argv, const std::function<void()>& in_child);

// The argument vector that runs a project program, runner included.
std::vector<std::string> program_command(const std::string& name,
                                         const std::vector<std::string>& args);
// The argument vector that runs the target's program at `path`, runner
// included: a program of an installed tree rather than of the build.
std::vector<std::string> target_command(const std::string& path,
                                        const std::vector<std::string>& args);

}  // namespace testsupport
