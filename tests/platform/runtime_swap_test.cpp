// Another user (nobody) who can write the directory holding a victim's
// runtime directory swaps it with one of its own, over and over, while the
// victim's manager starts and the victim's client lists: the manager works
// only in the directory it checked, touches nothing of the other user's
// and changes no mode by path; the client reaches the victim's manager or
// none, never root's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <testsupport/isolation.h>
#include <testsupport/process.h>
#include <testsupport/skip_reason.h>
#include <testsupport/transport.h>
#include <testsupport/users.h>

#include "platform_world.h"

using testsupport::kNobody;

namespace {

constexpr uid_t kVictim = 4242;
constexpr int kStarts = 40;

std::string makeDirectory(const std::string& path, uid_t owner, mode_t mode) {
    EXPECT_EQ(mkdir(path.c_str(), mode), 0) << path;
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
    return path;
}

testsupport::RunResult runAsVictim(const std::string& xdg, const std::string& program,
                                   const std::vector<std::string>& args) {
    std::vector<std::string> command = {"env", "XDG_RUNTIME_DIR=" + xdg};
    for (const std::string& word : testsupport::program_command(program, args))
        command.push_back(word);
    return testsupport::run_command(testsupport::as_user(kVictim, command));
}

// Entries below dir (itself included) that belong to owner.
std::vector<std::string> ownedBy(const std::string& dir, uid_t owner) {
    std::vector<std::string> found;
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0)
        return found;
    if (st.st_uid == owner)
        found.push_back(dir);
    if (!S_ISDIR(st.st_mode))
        return found;
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr)
        return found;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = dir;
        path.append("/").append(name);
        for (const std::string& below : ownedBy(path, owner))
            found.push_back(below);
    }
    closedir(listing);
    return found;
}

// Whether any process of owner's is left, a zombie included.
bool hasProcesses(uid_t owner) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return false;
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        struct stat st;
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            stat(("/proc/" + name).c_str(), &st) == 0 && st.st_uid == owner) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

// Reaps children until no process of owner's is left. This process is the
// namespace's first, so each of them ends as its child; one wait is not
// enough, because a refused start leaves its daemon's child behind for this
// process to reap, and a wait may take that one while the manager just
// killed still holds its socket.
void reapEveryProcessOf(uid_t owner) {
    while (hasProcesses(owner)) {
        int status = 0;
        if (waitpid(-1, &status, __WALL | WNOHANG) <= 0)
            usleep(1000);
    }
}

TEST(RuntimeDirectorySwap, NeitherRedirectsTheVictimNorTouchesItsFiles) {
    SKIP_ON_BINDER_DRIVER();
    if (!testsupport::can_act_as(kNobody) || !testsupport::can_act_as(kVictim))
        TARSEL_SKIP(kRealRoot, "other users are not mapped here");
    const std::string program = testsupport::program_path("servicemanager");
    if (testsupport::in_child_as(
            kVictim, [&program] { return access(program.c_str(), X_OK) == 0 ? 1 : 0; }) != 1) {
        TARSEL_SKIP(kReachableBuild, "other users cannot run " + program);
    }
    platform_world::startManager();
    platform_world::startHost({"rootsvc=x.IRoot"});

    const std::string temp = testsupport::temp_dir();
    const std::string files = makeDirectory(temp + "/victim-files", kVictim, 0700);
    const std::string secret = files + "/secret";
    { std::ofstream(secret) << "the victim's own\n"; }
    ASSERT_EQ(chown(secret.c_str(), kVictim, kVictim), 0);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);

    // The attacker's directory, and in it the victim's runtime directory
    // beside a decoy whose place holds a link to the victim's file.
    const std::string shared = makeDirectory(temp + "/shared", kNobody, 0755);
    const std::string xdg = makeDirectory(shared + "/run", kVictim, 0700);
    const std::string decoy = makeDirectory(shared + "/decoy", kNobody, 0755);
    makeDirectory(decoy + "/tarsel", kNobody, 0777);
    ASSERT_EQ(symlink(secret.c_str(), (decoy + "/tarsel/servicemanager").c_str()), 0);
    ASSERT_EQ(lchown((decoy + "/tarsel/servicemanager").c_str(), kNobody, kNobody), 0);

    const pid_t attacker = fork();
    ASSERT_GE(attacker, 0);
    if (attacker == 0) {
        if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(1);
        for (;;)
            renameat2(AT_FDCWD, xdg.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
    }

    int started = 0;
    for (int i = 0; i < kStarts; ++i) {
        testsupport::RunResult manager = runAsVictim(xdg, "servicemanager", {"--daemon"});
        if (manager.status != 0) {
            // Refused, the decoy in its place: one line, and nothing made.
            EXPECT_EQ(manager.status, 1) << manager.err;
            EXPECT_EQ(manager.err.rfind("servicemanager: cannot listen: refusing " + xdg, 0), 0u)
                << manager.err;
            continue;
        }
        ++started;
        testsupport::RunResult list = runAsVictim(xdg, "service", {"list"});
        if (list.status == 0) {
            EXPECT_EQ(list.out, "Found 0 services:\n");
        } else {
            EXPECT_EQ(list.status, 20) << list.err;
        }
        EXPECT_EQ(list.out.find("rootsvc"), std::string::npos) << list.out;
        // Every process of the victim's goes: its manager. It was started
        // as a daemon, so it is this process's child now.
        ASSERT_EQ(testsupport::in_child_as(kVictim, [] { return kill(-1, SIGKILL) == 0 ? 1 : 0; }),
                  1);
        reapEveryProcessOf(kVictim);
    }
    kill(attacker, SIGKILL);
    waitpid(attacker, nullptr, 0);
    RecordProperty("started", started);

    struct stat st;
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::ifstream in(secret);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the victim's own\n");
    // The attacker's directory, wherever the swaps left it, holds nothing of
    // the victim's, and its link is still there.
    std::string attackers = decoy;
    if (lstat(decoy.c_str(), &st) == 0 && st.st_uid != kNobody)
        attackers = xdg;
    EXPECT_EQ(ownedBy(attackers, kVictim), std::vector<std::string>{});
    EXPECT_EQ(lstat((attackers + "/tarsel/servicemanager").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The victim's own directory and place keep their modes.
    const std::string victims = attackers == decoy ? xdg : decoy;
    ASSERT_EQ(lstat(victims.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    if (lstat((victims + "/tarsel").c_str(), &st) == 0) {
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

}  // namespace
