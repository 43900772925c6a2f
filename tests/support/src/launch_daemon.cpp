/*
 * Builds and runs a daemon's command line, and spreads a range of services over as many
 * servicehost daemons as it needs.
 */
#include <testsupport/daemons.h>

#include <algorithm>

namespace testsupport {

RunResult launch_daemon(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& wrapper) {
    // The wrapper's words come first, so that it runs the program as its own command.
    std::vector<std::string> command = wrapper;
    std::vector<std::string> all = {"--daemon"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (const std::string& word : program_command(program, all))
        command.push_back(word);
    // A daemon started with --daemon returns once it is ready to serve.
    return run_command(command);
}

// Covers first up to but not including last, in batches of kServicesPerHost. The first failed
// launch ends the loop and its result is returned.
RunResult host_services(size_t first, size_t last,
                        const std::function<std::string(size_t)>& service) {
    RunResult started;
    // An empty range launches nothing and counts as success.
    started.status = 0;
    for (size_t from = first; from < last && started.status == 0; from += kServicesPerHost) {
        std::vector<std::string> arguments;
        for (size_t i = from; i < std::min(last, from + kServicesPerHost); ++i)
            arguments.push_back(service(i));
        started = launch_daemon("servicehost", arguments);
    }
    return started;
}

}  // namespace testsupport
