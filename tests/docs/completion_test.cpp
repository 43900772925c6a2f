/*
 * Runs the service tool's bash completion in a real bash, against a running manager and host, and
 * compares the candidates it offers with a table of command lines. Each row's words are appended
 * to a bash command whose inline script loads the completion and takes those words as COMP_WORDS.
 * The script prints one candidate a line, and the test splits that output back into a list. The
 * names the host is started with and the names the table expects are kept in two places and must
 * agree.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <testsupport/case_name.h>
#include <testsupport/daemons.h>
#include <testsupport/process.h>

namespace {

using testsupport::RunResult;

// Sources the completion, finds the function it registered for service, and
// runs it on COMP_WORDS (the arguments after the script's own); prints one
// candidate a line.
constexpr const char kComplete[] = R"(
source "$1" || exit 1
shift
function=$(complete -p service | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "no completion for service" >&2; exit 1; }
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
"$function"
((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}"
)";

// One command line and the candidates bash must offer for its last word.
struct Completion {
    std::string name;
    // The command line, the word being completed last.
    std::vector<std::string> words;
    // Compared as a whole list, so order and duplicates count. An empty list means that nothing
    // may be offered.
    std::vector<std::string> expected;
};

// gtest prints a row through this when a test fails. The quotes make an empty last word visible,
// as in 'service' ''.
std::ostream& operator<<(std::ostream& os, const Completion& completion) {
    for (const std::string& word : completion.words)
        os << "'" << word << "' ";
    return os;
}

// Each newline ends a line rather than starting another, so "foo\nbar\n" gives two entries and
// empty text gives none. An empty line in the middle is kept as an empty entry.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // Text after the last newline still counts as a line; start then passes the end of the
        // text and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What may start an item of a call's arguments. A prefix keeps this order: "i" gives i32, then
// intent.
const std::vector<std::string> kItems = {"i32", "s16", "null", "intent"};
const std::vector<std::string> kIntentKeys = {
    "action=", "data=", "type=", "launchFlags=", "component=", "categories="};
// The registry's names in its order; one has ": [" in its descriptor, so the
// listing's line holds that text twice.
const std::vector<std::string> kNames = {"foo", "odd name", "bar", "empty"};

// An empty last word asks for all that fits its place; a place where the user types a free value
// expects no candidates. For service call foo 3 i, the script gets five words and sets COMP_CWORD
// to 4, so "i" is the word completed.
std::vector<Completion> completions() {
    return {
        {"Commands", {"service", ""}, {"check", "list", "call"}},
        {"CommandPrefix", {"service", "c"}, {"check", "call"}},
        {"CommandAfterOption", {"service", "-h", ""}, {"check", "list", "call"}},
        {"Option", {"service", "-"}, {"-h"}},
        {"CheckNames", {"service", "check", ""}, kNames},
        {"CheckNamePrefix", {"service", "check", "o"}, {"odd name"}},
        {"CheckTakesOneName", {"service", "check", "foo", ""}, {}},
        {"CheckAfterOption", {"service", "-h", "check", "b"}, {"bar"}},
        {"CallNames", {"service", "call", ""}, kNames},
        {"CallNamePrefix", {"service", "call", "e"}, {"empty"}},
        {"CallCodeIsFree", {"service", "call", "foo", ""}, {}},
        {"ItemsAfterCode", {"service", "call", "foo", "3", ""}, kItems},
        {"ItemPrefix", {"service", "call", "foo", "3", "i"}, {"i32", "intent"}},
        {"IntegerIsFree", {"service", "call", "foo", "3", "i32", ""}, {}},
        {"ItemsAfterInteger", {"service", "call", "foo", "3", "i32", "-7", ""}, kItems},
        {"StringIsFree", {"service", "call", "foo", "3", "s16", ""}, {}},
        // The word after s16 is the string, even when it reads "intent".
        {"ItemsAfterStringNamedIntent",
         {"service", "call", "foo", "3", "s16", "intent", ""},
         kItems},
        {"ItemsAfterNull", {"service", "call", "foo", "3", "null", ""}, kItems},
        {"IntentKeys", {"service", "call", "foo", "3", "intent", ""}, kIntentKeys},
        {"IntentKeyPrefix",
         {"service", "call", "foo", "3", "intent", "c"},
         {"component=", "categories="}},
        // bash splits "action=a.b" into three words at "=".
        {"IntentKeysAfterPair",
         {"service", "call", "foo", "3", "intent", "action", "=", "a.b", ""},
         kIntentKeys},
        {"IntentValueIsFree", {"service", "call", "foo", "3", "intent", "action", "=", ""}, {}},
        {"ListTakesNothing", {"service", "list", ""}, {}},
        {"UnknownCommandTakesNothing", {"service", "LIST", ""}, {}},
    };
}

class ServiceCompletion : public ::testing::TestWithParam<Completion> {};

TEST_P(ServiceCompletion, OffersTheWordsThatFit) {
    // The manager comes first, since the host registers its names with it.
    testsupport::start_daemon("servicemanager", {});
    // The part before each "=" is a name, and the four must match kNames in content and order.
    testsupport::start_daemon("servicehost",
                              {"foo=x.IFoo", "odd name=a: [b]:echo", "bar=x.IBar:fail", "empty="});
    // A failure recorded inside a helper does not end this body by itself, so stop here rather
    // than complete against daemons that did not start.
    ASSERT_FALSE(HasFailure());

    const std::string bin = testsupport::program_path("service");
    // The built tool's directory comes first, so the bare name service finds it before any system
    // command; the others supply bash and sed.
    const std::string path = bin.substr(0, bin.rfind('/')) + ":/usr/bin:/bin";
    // The second "bash" becomes the script's $0 and the completion's path its $1. The script
    // shifts that path away, leaving just the row's words.
    std::vector<std::string> command = {"env", "PATH=" + path, "bash", "--norc",
                                        "-c",  kComplete,      "bash", TARSEL_COMPLETION};
    command.insert(command.end(), GetParam().words.begin(), GetParam().words.end());
    RunResult run = testsupport::run_command(command);
    // Checked as well as the status, because bash can complain about a line in the completion and
    // still exit with 0.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lines_of(run.out), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Words, ServiceCompletion, ::testing::ValuesIn(completions()),
                         testsupport::case_name);

}  // namespace
