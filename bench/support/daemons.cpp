/*
 * Joins the wrapper's words and the daemon's command into one command line, runs it, and takes the
 * exit status alone as the result.
 */
#include <daemons.h>

#include <cstdio>

#include <testsupport/process.h>

namespace bench {

bool start_daemon(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& wrapper) {
    std::vector<std::string> daemonArguments = {"--daemon"};
    daemonArguments.insert(daemonArguments.end(), arguments.begin(), arguments.end());
    std::vector<std::string> command = wrapper;
    // The wrapper leads, so it is what runs: {"env"} gives env followed by the program's words.
    for (const std::string& word : testsupport::program_command(program, daemonArguments))
        command.push_back(word);
    const testsupport::RunResult run = testsupport::run_command(command);
    if (run.status != 0)
        fprintf(stderr, "%s: %s", program.c_str(), run.err.c_str());
    return run.status == 0;
}

}  // namespace bench
