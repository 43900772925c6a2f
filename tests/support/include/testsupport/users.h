#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Acting as another local user, for tests of what one user can do to
// another's processes.
namespace testsupport {

// nobody: the other user the tests act as.
constexpr uid_t kNobody = 65534;

// True when this process can become uid: the user is mapped in this user
// namespace. Inside one made with --map-root-user only root is, so tests
// acting as another user need real root.
bool can_act_as(uid_t uid);

// argv made to run as uid and its own group, with no supplementary groups.
std::vector<std::string> as_user(uid_t uid, const std::vector<std::string>& argv);

// Runs body in a child process acting as uid; returns body's result, or -1
// when the child could not become uid or did not end normally.
int in_child_as(uid_t uid, const std::function<int()>& body);

// A directory owned by uid, mode 0700, in the test's temporary directory:
// the runtime directory of that user's daemons.
std::string runtime_dir_of(uid_t uid);

}  // namespace testsupport
