// Where the tool's text goes when a standard descriptor is closed: nowhere.
// A socket that took the closed number would carry the text to a peer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include <testsupport/isolation.h>

#include "service_world.h"

namespace {

// The write-like calls of a strace log that went to a socket.
std::vector<std::string> writes_to_sockets(const std::string& log) {
    std::vector<std::string> found;
    std::stringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const bool writes =
            line.find("write") != std::string::npos || line.find("send") != std::string::npos;
        const bool to_socket =
            line.find("<socket:") != std::string::npos || line.find("<UNIX") != std::string::npos;
        if (writes && to_socket)
            found.push_back(line);
    }
    return found;
}

TEST(ClosedStandardError, NoTextReachesASocket) {
    // A sanitized tool's leak checker cannot run under ptrace; the rest of
    // the sanitizer still does.
    const char* asan = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    const std::string record = start_world(standard_world());
    ASSERT_FALSE(HasFailure());
    const std::string trace = testsupport::temp_dir() + "/trace";
    // The shell closes descriptor 2 for the tool alone, so strace's own
    // descriptors play no part.
    std::vector<std::string> command = {"strace",
                                        "-f",
                                        "-qq",
                                        "-y",
                                        "-s",
                                        "256",
                                        "-o",
                                        trace,
                                        "-e",
                                        "trace=write,writev,sendto,sendmsg",
                                        "sh",
                                        "-c",
                                        "exec \"$0\" \"$@\" 2>&-"};
    const std::vector<std::string> tool =
        testsupport::program_command("service", {"call", "foo", "3", "i32", "1", "bogus"});
    command.insert(command.end(), tool.begin(), tool.end());
    testsupport::RunResult run = testsupport::run_command(command);
    EXPECT_EQ(run.status, 10) << run.err;

    const std::string log = read_file(trace);
    for (const std::string& line : writes_to_sockets(log))
        EXPECT_EQ(line.find("service: "), std::string::npos) << line;
    // The error line was tried on the closed descriptor, and failed there.
    EXPECT_NE(log.find("write(2, \"service: unknown option bogus\\n\", 30) = -1 EBADF"),
              std::string::npos)
        << log;
    EXPECT_EQ(read_file(record), "foo " + descriptor_query_code() +
                                     " Parcel()\nfoo 3 Parcel(token \"DESC\", i32 1)\n");
}

}  // namespace
