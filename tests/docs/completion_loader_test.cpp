// The completion as a distribution installs it under the tool's own name
// (tarsel-service), found by bash-completion's on-demand loader in a data
// directory of its own, completing the commands and the running manager's
// names, while service stays bash-completion's own (the init system's).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <testsupport/isolation.h>
#include <testsupport/process.h>

namespace {

using testsupport::RunResult;

constexpr const char kName[] = "tarsel-service";

// Loads bash-completion, then does what bash does on the first Tab after a
// command with no completion yet (the loader, which answers 124 once it
// has registered one), then completes each line given as an argument: the
// words of a command line, separated by '|', the word completed last.
constexpr const char kLoadAndComplete[] = R"(
source /usr/share/bash-completion/bash_completion || exit 1
_completion_loader "$1"
echo "loader: $?"
complete -p "$1"
complete -p service
shift
for line in "$@"; do
    IFS='|' read -r -a COMP_WORDS <<<"$line|"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "$line:${COMPREPLY[*]}"
done
)";

void makeDirectories(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    ASSERT_TRUE(mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) << path << strerror(errno);
}

TEST(CompletionLoader, FindsTheCompletionOfTheInstalledNameAndLeavesServiceAlone) {
    RunResult manager = testsupport::run_program("servicemanager", {"--daemon"});
    ASSERT_EQ(manager.status, 0) << manager.err;
    RunResult host = testsupport::run_program("servicehost", {"--daemon", "foo=x.IFoo", "fab="});
    ASSERT_EQ(host.status, 0) << host.err;

    // The tool under its installed name, and its completion where the
    // package puts it, made by the build's own renaming.
    const std::string top = testsupport::temp_dir() + "/installed";
    const std::string completions = top + "/share/bash-completion/completions";
    makeDirectories(completions);
    makeDirectories(top + "/bin");
    RunResult renamed = testsupport::run_command(
        {TARSEL_CMAKE, "-DSOURCE=" TARSEL_COMPLETION, "-DOUTPUT=" + completions + "/" + kName,
         std::string("-DNAME=") + kName, "-P", TARSEL_COMPLETION_RENAME});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    ASSERT_EQ(
        symlink(testsupport::program_path("service").c_str(), (top + "/bin/" + kName).c_str()), 0)
        << strerror(errno);

    RunResult run = testsupport::run_command(
        {"env", "-i", "PATH=" + top + "/bin:/usr/bin:/bin", "XDG_DATA_DIRS=" + top + "/share",
         "BASH_COMPLETION_USER_DIR=" + top + "/none", "bash", "--norc", "-c", kLoadAndComplete,
         "bash", kName, "tarsel-service|", "tarsel-service|c", "tarsel-service|check|f",
         "tarsel-service|call|", "tarsel-service|call|foo|3|"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "loader: 124\n"
              "complete -F _tarsel_service tarsel-service\n"
              "complete -F _service service\n"
              "tarsel-service|:check list call\n"
              "tarsel-service|c:check call\n"
              "tarsel-service|check|f:foo fab\n"
              "tarsel-service|call|:foo fab\n"
              "tarsel-service|call|foo|3|:i32 s16 null intent\n");
}

}  // namespace
