#include <testsupport/isolation.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace testsupport {

namespace {
constexpr const char* kMarker = "TARSEL_ISOLATED";
}

bool is_isolated() {
    const char* marker = getenv(kMarker);
    return marker != nullptr && strcmp(marker, "1") == 0;
}

void enter_private_namespace(int argc, char** argv) {
    if (is_isolated())
        return;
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
