#include <testsupport/isolation.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

namespace {

constexpr const char* kMarker = "TARSEL_ISOLATED";

std::string gPrivateTemp;

void remove_private_temp() {
    umount2(gPrivateTemp.c_str(), MNT_DETACH);
    rmdir(gPrivateTemp.c_str());
}

[[noreturn]] void give_up(const char* step) {
    fprintf(stderr, "cannot make private directories: %s: %s\n", step, strerror(errno));
    exit(1);
}

// A directory of this process's own as TMPDIR, a tmpfs seen only in its
// mount namespace: what its programs make there (valgrind's files, named
// from process ids that repeat in every PID namespace, for one) cannot meet
// another test's, and goes with the namespace.
void use_private_temp_dir() {
    std::string pattern = temp_dir() + "/tarsel-test-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
        give_up("mkdtemp");
    gPrivateTemp = pattern;
    if (mount("tmpfs", gPrivateTemp.c_str(), "tmpfs", 0, "mode=1777") != 0)
        give_up("mount");
    if (setenv("TMPDIR", gPrivateTemp.c_str(), 1) != 0)
        give_up("setenv");
    atexit(remove_private_temp);
}

// A tmpfs over /run: the system place where root's daemons put their
// sockets (/run/tarsel) is then the test's own, empty at start.
void use_private_run_dir() {
    if (mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        give_up("mount /run");
}

}  // namespace

std::string temp_dir() {
    const char* dir = getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

bool is_isolated() {
    const char* marker = getenv(kMarker);
    return marker != nullptr && strcmp(marker, "1") == 0;
}

void enter_private_namespace(int argc, char** argv) {
    if (is_isolated()) {
        use_private_run_dir();
        use_private_temp_dir();
        return;
    }
    if (setenv(kMarker, "1", 1) != 0) {
        perror("setenv");
        exit(1);
    }
    std::vector<char*> command;
    char unshare[] = "unshare";
    char net[] = "--net";
    char mount[] = "--mount";
    char pid[] = "--pid";
    char fork[] = "--fork";
    char proc[] = "--mount-proc";
    char root[] = "--map-root-user";
    command = {unshare, net, mount, pid, fork, proc};
    if (geteuid() != 0)
        command.push_back(root);
    for (int i = 0; i < argc; ++i)
        command.push_back(argv[i]);
    command.push_back(nullptr);
    execvp(command[0], command.data());
    fprintf(stderr, "cannot run the tests in a private namespace: unshare: %s\n", strerror(errno));
    exit(1);
}

}  // namespace testsupport
