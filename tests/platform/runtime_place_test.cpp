// A daemon listens only in a place that no other user can write; any other
// place is refused with one line, and nothing is made there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <testsupport/case_name.h>
#include <testsupport/daemons.h>
#include <testsupport/isolation.h>
#include <testsupport/process.h>
#include <testsupport/skip_reason.h>
#include <testsupport/users.h>

namespace {

// Runs servicemanager against runtime directories built with one fault each, and compares its exit
// status, its whole standard error and what it left on disk. Two tables drive this: the first
// spoils /run/tarsel and starts the manager as the test's own user, the second builds an
// XDG_RUNTIME_DIR and starts it as kNobody. Each row carries a function that makes the directory,
// which the test body has to call before the manager starts, and the line expected in return. The
// last test goes the other way, with a manager, a host and a client that must all work through one
// very long path.
constexpr const char* kPlace = "/run/tarsel";

struct UnsafePlace {
    const char* name;
    std::function<bool()> make;  // false when this namespace cannot make it
    // Compared with the whole of standard error, so it needs the program's prefix and the final
    // newline.
    std::string error;
};

using testsupport::row_printing::operator<<;

class RuntimePlace : public testing::TestWithParam<UnsafePlace> {};

TEST_P(RuntimePlace, UnsafeOnesAreRefusedAndLeftUntouched) {
    if (!GetParam().make())
        TARSEL_SKIP(kRealRoot,
                    "uid " + std::to_string(testsupport::kNobody) + " is not mapped here");
    testsupport::RunResult manager = testsupport::run_program("servicemanager", {"--daemon"});
    EXPECT_EQ(manager.status, 1);
    EXPECT_EQ(manager.err, GetParam().error);
    struct stat socket;
    // lstat resolves a link in the middle of a path, so in the symbolic link row this looks inside
    // /run/elsewhere and shows that nothing was made in the link's target either.
    EXPECT_NE(lstat("/run/tarsel/servicemanager", &socket), 0);
}

bool directory(mode_t mode) {
    // mkdir's mode is cut by the umask: under 022, 0777 would come out as 0755 and the row would
    // test a directory nobody else can write. chmod sets the exact bits.
    return mkdir(kPlace, mode) == 0 && chmod(kPlace, mode) == 0;
}

// The link's text is relative, so "elsewhere" resolves to /run/elsewhere, a sound 0755 directory:
// the link itself is the one ground for refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, RuntimePlace,
    testing::Values(
        UnsafePlace{
            "a symbolic link",
            [] { return mkdir("/run/elsewhere", 0755) == 0 && symlink("elsewhere", kPlace) == 0; },
            "servicemanager: cannot listen: refusing /run/tarsel: a symbolic link\n"},
        UnsafePlace{"writable by others", [] { return directory(0777); },
                    "servicemanager: cannot listen: refusing /run/tarsel: writable by others\n"},
        UnsafePlace{"writable by its group", [] { return directory(0775); },
                    "servicemanager: cannot listen: refusing /run/tarsel: writable by others\n"},
        UnsafePlace{"owned by another user",
                    [] {
                        // The uid is tried first, so nothing is made where it is not mapped. Mode
                        // 0755 leaves the owner as the only fault.
                        return testsupport::can_act_as(testsupport::kNobody) && directory(0755) &&
                               chown(kPlace, testsupport::kNobody, testsupport::kNobody) == 0;
                    },
                    "servicemanager: cannot listen: refusing /run/tarsel: owned by another user\n"},
        UnsafePlace{"a file", [] { return close(creat(kPlace, 0644)) == 0; },
                    "servicemanager: cannot listen: refusing /run/tarsel: not a directory\n"}),
    testsupport::described_name);

// A user's runtime directory is taken only as the XDG rules have it: the
// user's own, mode 0700, no symbolic link on its path. Each row makes
// XDG_RUNTIME_DIR for nobody; with perUser, a good /run/user/65534 too.
struct RuntimeDirectory {
    const char* what;
    // Makes the directory (under the given temporary directory) and
    // returns what XDG_RUNTIME_DIR is set to.
    std::function<std::string(const std::string&)> make;
    // Decides what a refused XDG_RUNTIME_DIR leads to: the same 0755 directory ends in an error
    // line without the default and in a running manager with it.
    bool perUser;
    // The error line, "@" standing for the temporary directory; empty when
    // the manager starts in /run/user/65534.
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; without it a failing row would be shown as raw bytes.
void PrintTo(const RuntimeDirectory& c, std::ostream* os) {
    *os << c.what;
}

class UsersRuntimeDirectory : public testing::TestWithParam<RuntimeDirectory> {};

std::string replaced(std::string text, const std::string& by) {
    // The search goes on after the inserted text, so an "@" inside by is not replaced again. With
    // by "/tmp/x", "refusing @/xdg" matches at 9 and resumes at 15.
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + by.size()))
        text.replace(at, 1, by);
    return text;
}

std::string ownedDirectory(const std::string& path, uid_t owner, mode_t mode) {
    // chmod undoes the umask here too, and owner serves as the group id as well. An empty result
    // means that some step failed, perhaps with the directory already made.
    if (mkdir(path.c_str(), mode) != 0 || chmod(path.c_str(), mode) != 0 ||
        chown(path.c_str(), owner, owner) != 0) {
        return "";
    }
    return path;
}

TEST_P(UsersRuntimeDirectory, IsRefusedOrReplacedByTheDefault) {
    using testsupport::kNobody;
    if (!testsupport::can_act_as(kNobody))
        TARSEL_SKIP(kRealRoot, "uid " + std::to_string(kNobody) + " is not mapped here");
    const std::string temp = testsupport::temp_dir();
    const std::string xdg = GetParam().make(temp);
    // Rows return an empty path when their setup fails, which stops the test before the manager
    // could run with an empty XDG_RUNTIME_DIR.
    ASSERT_FALSE(xdg.empty());
    if (GetParam().perUser) {
        // The result is ignored because /run/user may exist already; if it is really missing, the
        // next line fails.
        mkdir("/run/user", 0755);
        ASSERT_FALSE(ownedDirectory("/run/user/65534", kNobody, 0700).empty());
    }
    // Setting the variable through env gives it to the manager alone and leaves the test's own
    // environment as it was.
    std::vector<std::string> command = {"env", "XDG_RUNTIME_DIR=" + xdg};
    for (const std::string& word : testsupport::program_command("servicemanager", {"--daemon"}))
        command.push_back(word);
    testsupport::RunResult manager =
        testsupport::run_command(testsupport::as_user(kNobody, command));
    // An empty error has no "@" and stays empty, which below selects the outcome of a manager that
    // started.
    const std::string error = replaced(GetParam().error, temp);
    // A manager that starts says how it binds names, and nothing else.
    EXPECT_EQ(manager.err, error.empty()
                               ? "servicemanager: " + testsupport::manager_binding_message() + "\n"
                               : error);
    EXPECT_EQ(manager.status, error.empty() ? 0 : 1);
    // Nothing is made in a refused directory.
    struct stat place;
    EXPECT_NE(lstat((xdg + "/tarsel").c_str(), &place), 0);
    // The socket must exist exactly when no error is expected. S_ISSOCK is read only after lstat
    // succeeded, since a failed call does not fill place.
    EXPECT_EQ(
        lstat("/run/user/65534/tarsel/servicemanager", &place) == 0 && S_ISSOCK(place.st_mode),
        error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsersRuntimeDirectory,
    testing::Values(
        RuntimeDirectory{"a symbolic link",
                         [](const std::string& temp) {
                             // The target has the right owner and mode, so only the link can be
                             // the reason for refusal.
                             ownedDirectory(temp + "/real", testsupport::kNobody, 0700);
                             return symlink("real", (temp + "/xdg").c_str()) == 0 ? temp + "/xdg"
                                                                                  : "";
                         },
                         false, "servicemanager: cannot listen: refusing @/xdg: a symbolic link\n"},
        RuntimeDirectory{"a symbolic link on its path",
                         [](const std::string& temp) {
                             // Here xdg itself is a real directory and the link sits one level
                             // above it, so a check of the last component alone would miss it.
                             mkdir((temp + "/real").c_str(), 0755);
                             ownedDirectory(temp + "/real/xdg", testsupport::kNobody, 0700);
                             return symlink("real", (temp + "/link").c_str()) == 0
                                        ? temp + "/link/xdg"
                                        : "";
                         },
                         false,
                         "servicemanager: cannot listen: refusing @/link/xdg: @/link is a "
                         "symbolic link\n"},
        RuntimeDirectory{
            "owned by another user",
            [](const std::string& temp) { return ownedDirectory(temp + "/xdg", 0, 0700); }, false,
            "servicemanager: cannot listen: refusing @/xdg: owned by another user\n"},
        RuntimeDirectory{"readable by others",
                         [](const std::string& temp) {
                             return ownedDirectory(temp + "/xdg", testsupport::kNobody, 0755);
                         },
                         false,
                         "servicemanager: cannot listen: refusing @/xdg: mode 0755, not 0700\n"},
        RuntimeDirectory{"not a directory",
                         [](const std::string& temp) {
                             const std::string file = temp + "/xdg";
                             // If creat fails, close(-1) fails too and the row reports an empty
                             // path. Owner and mode are right, leaving the file type as the fault.
                             return close(creat(file.c_str(), 0700)) == 0 &&
                                            chown(file.c_str(), testsupport::kNobody,
                                                  testsupport::kNobody) == 0
                                        ? file
                                        : "";
                         },
                         false, "servicemanager: cannot listen: refusing @/xdg: not a directory\n"},
        RuntimeDirectory{"missing", [](const std::string& temp) { return temp + "/xdg"; }, false,
                         "servicemanager: cannot listen: refusing @/xdg: does not exist\n"},
        RuntimeDirectory{"refused, with a good default",
                         [](const std::string& temp) {
                             // The same directory as in the "readable by others" row, now with a
                             // default to fall back on.
                             return ownedDirectory(temp + "/xdg", testsupport::kNobody, 0755);
                         },
                         true, ""},
        RuntimeDirectory{"a symbolic link, with a good default",
                         [](const std::string& temp) {
                             ownedDirectory(temp + "/real", testsupport::kNobody, 0700);
                             return symlink("real", (temp + "/xdg").c_str()) == 0 ? temp + "/xdg"
                                                                                  : "";
                         },
                         true, ""}),
    testsupport::described_name);

// Sockets are reached through the place's descriptor, so a runtime
// directory deeper than a socket address could spell out (108 bytes) serves
// as well as any.
TEST(UsersRuntimeDirectoryDeep, ServesItsUsersClients) {
    using testsupport::kNobody;
    if (!testsupport::can_act_as(kNobody))
        TARSEL_SKIP(kRealRoot, "uid " + std::to_string(kNobody) + " is not mapped here");
    std::string xdg = testsupport::temp_dir();
    // Each round adds 26 characters: from a 20-character start, five rounds give 150 and the sixth
    // 176, which ends the loop. The result is at least 160, well past 108. Mode 0755 lets kNobody
    // pass through directories it does not own.
    while (xdg.size() < 160) {
        xdg += "/a-directory-of-some-depth";
        ASSERT_EQ(mkdir(xdg.c_str(), 0755), 0) << xdg;
    }
    ASSERT_FALSE(ownedDirectory(xdg + "/run", kNobody, 0700).empty());
    // The order matters: the host registers with the manager started before it, and the listing
    // shows what the host registered. All three get the same XDG_RUNTIME_DIR, by which they find
    // each other.
    for (const auto& [program, args, out] :
         {std::tuple<std::string, std::vector<std::string>, std::string>{
              "servicemanager", {"--daemon"}, ""},
          {"servicehost", {"--daemon", "deep=x.IDeep"}, ""},
          {"service", {"list"}, "Found 1 services:\n0\tdeep: [x.IDeep]\n"}}) {
        std::vector<std::string> command = {"env", "XDG_RUNTIME_DIR=" + xdg + "/run"};
        for (const std::string& word : testsupport::program_command(program, args))
            command.push_back(word);
        testsupport::RunResult run =
            testsupport::run_command(testsupport::as_user(kNobody, command));
        EXPECT_EQ(run.status, 0) << program << ": " << run.err;
        // The manager's line on how it binds names goes to standard error, so its expected output
        // here is empty.
        EXPECT_EQ(run.out, out) << program;
    }
}

}  // namespace
