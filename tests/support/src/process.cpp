/*
 * Builds command lines for built programs and runs them, or a function, in a forked child. The
 * command builders put the target runner's words in front of the program, and run_program,
 * run_command and run_in_child all end in run_child, which feeds input and collects output through
 * three pipes in one poll loop. spawn_command stands apart: it neither redirects streams nor
 * waits.
 */
#include <testsupport/process.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace testsupport {

namespace {

// Splits the configured runner at '|', so "a|-b|c" gives three words. An empty setting gives none,
// and the program is then executed directly.
std::vector<std::string> target_runner() {
    std::vector<std::string> words;
    std::stringstream list(TARSEL_TARGET_RUNNER);
    std::string word;
    while (std::getline(list, word, '|')) {
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

// Ends still at -1 were never opened, so this also suits a setup that stopped after the first or
// second pipe.
void close_pipe(int fds[2]) {
    if (fds[0] >= 0)
        close(fds[0]);
    if (fds[1] >= 0)
        close(fds[1]);
}

// In the child, before exec: a pipe stays as it is.
void set_up_stream(int fd, Stream stream) {
    if (stream == Stream::Closed) {
        close(fd);
    } else if (stream == Stream::Full) {
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        dup2(full, fd);
    }
}

// Forks a child whose standard streams are set as streams say, with
// standard input from input, and in it calls body, whose result is the
// child's exit status; then gathers what the child writes until it ends.
RunResult run_child(const std::function<int()>& body, const std::string& input,
                    const Streams& streams) {
    RunResult result;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        result.err = std::string("pipe: ") + strerror(errno);
        close_pipe(in), close_pipe(out), close_pipe(err);
        return result;
    }
    pid_t pid = fork();
    if (pid < 0) {
        result.err = std::string("fork: ") + strerror(errno);
        close_pipe(in), close_pipe(out), close_pipe(err);
        return result;
    }
    if (pid == 0) {
        // dup2 copies lack the close-on-exec flag, so these three survive exec while the original
        // pipe ends do not.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Only the standard streams stay: a body that reads its input, never
        // executed, sees the input end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            if (fd > STDERR_FILENO)
                close(fd);
        }
        set_up_stream(STDOUT_FILENO, streams.out);
        set_up_stream(STDERR_FILENO, streams.err);
        if (streams.closed_in)
            close(STDIN_FILENO);
        // An ignored SIGPIPE would be inherited through exec; the default action lets a closed
        // reader end the child.
        signal(SIGPIPE, SIG_DFL);
        // _exit skips exit handlers and stdio flushing, so text the parent had buffered before the
        // fork is not written twice. A body that uses stdio must flush it itself.
        _exit(body());
    }
    // While the parent held a write end of out or err, read would never report the end and the
    // loop below would not finish.
    close(in[0]), close(out[1]), close(err[1]);
    size_t written = 0;
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    // The first two slots match sinks by index. Standard input is last, so that passing a count of
    // 2 to poll leaves it out once it is closed.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_outputs = 2;
    while (open_outputs > 0) {
        if (poll(fds, in[1] >= 0 ? 3 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll skips negative descriptors, so a finished output can keep its slot. Any event
            // counts, not just POLLIN: a bare hang-up must reach read to be seen as the end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_outputs;
            }
        }
        if (in[1] >= 0 && fds[2].revents != 0) {
            ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            // Closing after the last byte is what shows the child the end of its input.
            if (n < 0 || written == input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
    }
    if (in[1] >= 0)
        close(in[1]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal is reported as shells do it: signal 9 gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

}  // namespace

std::string program_path(const std::string& name) {
    return std::string(TARSEL_BIN_DIR) + "/" + name;
}

std::string library_dir() {
    return TARSEL_LIB_DIR;
}

std::vector<std::string> program_command(const std::string& name,
                                         const std::vector<std::string>& args) {
    return target_command(program_path(name), args);
}

std::vector<std::string> target_command(const std::string& path,
                                        const std::vector<std::string>& args) {
    std::vector<std::string> argv = target_runner();
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

RunResult run_program(const std::string& name, const std::vector<std::string>& args,
                      const std::string& input, const Streams& streams) {
    return run_command(program_command(name, args), input, streams);
}

namespace {

// argv as execvp takes it, pointing into argv.
std::vector<char*> exec_vector(const std::vector<std::string>& argv) {
    // The pointers stay valid only while argv lives and its strings are unchanged. The closing
    // null is required by execvp.
    std::vector<char*> cargv;
    cargv.reserve(argv.size() + 1);
    for (const std::string& word : argv)
        cargv.push_back(const_cast<char*>(word.c_str()));
    cargv.push_back(nullptr);
    return cargv;
}

}  // namespace

// Returns the child's process id at once, or -1 if fork failed; the caller has to wait for the
// child. in_child runs between fork and exec, and a failed exec shows up as exit status 127.
int spawn_command(const std::vector<std::string>& argv, const std::function<void()>& in_child) {
    std::vector<char*> cargv = exec_vector(argv);
    const pid_t child = fork();
    if (child == 0) {
        in_child();
        execvp(cargv[0], cargv.data());
        _exit(127);
    }
    return child;
}

RunResult run_command(const std::vector<std::string>& argv, const std::string& input,
                      const Streams& streams) {
    std::vector<char*> cargv = exec_vector(argv);
    return run_child(
        [&cargv] {
            execvp(cargv[0], cargv.data());
            // dprintf writes straight to the descriptor, so the message reaches the err pipe
            // although _exit flushes nothing.
            dprintf(2, "exec %s: %s\n", cargv[0], strerror(errno));
            return 127;
        },
        input, streams);
}

RunResult run_in_child(const std::function<int()>& body, const Streams& streams) {
    return run_child(body, "", streams);
}

}  // namespace testsupport
