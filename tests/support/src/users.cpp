/*
 * Runs commands or functions under another user id and prepares a directory owned by that user.
 * can_act_as tells whether the current user namespace maps the id at all. as_user only builds a
 * command line, while in_child_as forks and switches ids itself.
 */
#include <testsupport/users.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include <testsupport/isolation.h>

namespace testsupport {

bool can_act_as(uid_t uid) {
    std::ifstream map("/proc/self/uid_map");
    unsigned long inside = 0, outside = 0, count = 0;
    while (map >> inside >> outside >> count) {
        // A row "0 100000 65536" covers ids 0 to 65535; subtracting first avoids overflow in
        // inside + count.
        if (uid >= inside && uid - inside < count)
            return true;
    }
    return false;
}

std::vector<std::string> as_user(uid_t uid, const std::vector<std::string>& argv) {
    const std::string id = std::to_string(uid);
    std::vector<std::string> command = {"setpriv", "--reuid=" + id, "--regid=" + id,
                                        "--clear-groups"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

int in_child_as(uid_t uid, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The user id goes last, because giving it up also gives up the right to change groups.
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
            setresuid(uid, uid, uid) != 0) {
            _exit(255);
        }
        _exit(body());
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // 255 is reserved for a failed switch, so body must not return it.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

std::string runtime_dir_of(uid_t uid) {
    const std::string dir = temp_dir() + "/runtime-" + std::to_string(uid);
    mkdir(dir.c_str(), 0700);
    if (chown(dir.c_str(), uid, uid) != 0)
        return "";
    return dir;
}

}  // namespace testsupport
