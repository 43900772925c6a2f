#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <binder/Binder.h>
#include <binder/BinderServer.h>
#include <binder/Parcel.h>
#include <testsupport/case_name.h>
#include <testsupport/isolation.h>
#include <testsupport/skip_reason.h>
#include <testsupport/transport.h>
#include <testsupport/wait.h>
#include <testsupport/wire.h>
#include <utils/String8.h>

#include "platform_world.h"

using android::IBinder;
using android::Parcel;
using android::sp;
using android::String16;
using namespace platform_world;

namespace {

// The temporary String8 lives until the return value has been built, so the characters are copied
// out before it goes.
std::string text(const String16& s) {
    return android::String8(s).c_str();
}

sp<IBinder> service(const char* name) {
    return checked(name);
}

// The descriptor is overwritten even when the call fails, so the returned status decides whether
// it means anything.
android::status_t queryDescriptor(const sp<IBinder>& binder, std::string* descriptor) {
    Parcel data, reply;
    android::status_t status = binder->transact(IBinder::INTERFACE_TRANSACTION, data, &reply);
    *descriptor = text(reply.readString16());
    return status;
}

// Processes only see each other inside the private namespace.
TEST(NoManager, DefaultServiceManagerIsNullAndRetriesLater) {
    // This has to run before the manager starts: the second call in the same process shows that a
    // null answer is not remembered.
    EXPECT_EQ(android::defaultServiceManager(), nullptr);
    startManager();
    EXPECT_NE(android::defaultServiceManager(), nullptr);
}

TEST(Platform, HostsListedInOrderAnsweringDescriptorAndEcho) {
    startManager();
    startHost({"a=x.IA", "b=x.IB:fail"});
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a", "b"}));

    std::string descriptor;
    ASSERT_EQ(queryDescriptor(service("a"), &descriptor), android::OK);
    EXPECT_EQ(descriptor, "x.IA");

    Parcel data, reply;
    data.writeInterfaceToken(String16("x.IA"));
    data.writeInt32(1);
    // The reply begins with the code, 5, and then repeats the request in order: the token x.IA and
    // the integer 1. The reads below must keep that order.
    ASSERT_EQ(service("a")->transact(5, data, &reply), android::OK);
    EXPECT_EQ(reply.readInt32(), 5);
    String16 token;
    EXPECT_EQ(reply.readInterfaceToken(&token), android::OK);
    EXPECT_EQ(text(token), "x.IA");
    EXPECT_EQ(reply.readInt32(), 1);

    // A service marked fail must leave the caller's parcel empty as well as return an error.
    Parcel failed;
    EXPECT_NE(service("b")->transact(5, data, &failed), android::OK);
    EXPECT_EQ(failed.dataSize(), 0u);
}

TEST(Platform, EveryValueTypeCrossesBothWays) {
    startManager();
    startHost({"echo="});
    sp<android::BBinder> mine = new android::BBinder;
    sp<IBinder> theirs = service("echo");
    Parcel data, reply;
    // The escaped bytes are UTF-8 outside ASCII, so the token also tests the conversion to 16-bit
    // units. The four-byte sequence further down needs two such units, a surrogate pair.
    data.writeInterfaceToken(String16("t\xC3\xA9"));
    data.writeInt32(INT32_MIN);
    data.writeString16(String16("\xF0\x9F\x98\x80 \"q\""));
    data.writeString16(String16());
    data.writeStrongBinder(nullptr);
    data.writeStrongBinder(mine);
    data.writeStrongBinder(theirs);
    // The largest code that still fits a positive int32, so it can be read back with readInt32
    // without changing sign.
    ASSERT_EQ(theirs->transact(0x7FFFFFFF, data, &reply), android::OK);

    EXPECT_EQ(reply.readInt32(), 0x7FFFFFFF);
    String16 token;
    ASSERT_EQ(reply.readInterfaceToken(&token), android::OK);
    EXPECT_EQ(token, String16("t\xC3\xA9"));
    EXPECT_EQ(reply.readInt32(), INT32_MIN);
    EXPECT_EQ(reply.readString16(), String16("\xF0\x9F\x98\x80 \"q\""));
    EXPECT_EQ(reply.readString16(), String16());
    // Starts out non-null, so that finding null afterwards proves the read stored it.
    sp<IBinder> none = theirs, local, remote;
    ASSERT_EQ(reply.readStrongBinder(&none), android::OK);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(reply.readStrongBinder(&local), android::OK);
    EXPECT_EQ(local, mine) << "a binder of this process comes back as the object itself";
    ASSERT_EQ(reply.readStrongBinder(&remote), android::OK);
    // The host's own binder is compared by the process that serves it, not by object identity as
    // the local one is.
    EXPECT_EQ(android::servingProcess(remote), android::servingProcess(theirs));
    std::string descriptor;
    EXPECT_EQ(queryDescriptor(remote, &descriptor), android::OK);
    EXPECT_EQ(descriptor, "");
}

TEST(Platform, DescriptorQueryOfNodescFails) {
    startManager();
    startHost({"n=x.IN:nodesc"});
    std::string descriptor;
    EXPECT_NE(queryDescriptor(service("n"), &descriptor), android::OK);
    // Only the descriptor query is refused; an ordinary code such as 3 is still echoed.
    Parcel data, reply;
    EXPECT_EQ(service("n")->transact(3, data, &reply), android::OK);
    EXPECT_EQ(reply.readInt32(), 3);
}

TEST(Platform, StaleNamesComeFirstAndAreNotFound) {
    // A stale name is listed but has no service behind it, so the listing shows three names while
    // a lookup of gone1 gives null.
    startManager({"--stale", "gone1", "--stale", "gone2"});
    startHost({"a=x.IA"});
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"gone1", "gone2", "a"}));
    EXPECT_EQ(service("gone1"), nullptr);
    EXPECT_NE(service("a"), nullptr);
}

TEST(Platform, NamesOfADeadHostGo) {
    // The listing looks at no process: only the watch on the host's exit
    // (its death notification on the driver) takes its names away.
    startManager();
    startHost({"a=x.IA", "b=x.IB"});
    // Taken while only one host runs, so the pid is that of the host serving a and b and not of
    // the one started next.
    const pid_t host = daemonPid("servicehost");
    ASSERT_GT(host, 0);
    startHost({"keep=x.IK"});
    ASSERT_EQ(kill(host, SIGKILL), 0);
    // Three names are listed before the kill, and one is left once both of the dead host's are
    // gone. The result of the wait is not checked, because the comparison below fails with the
    // actual names if time runs out.
    testsupport::wait_until([] { return listedNames().size() == 1; }, std::chrono::seconds(20));
    EXPECT_EQ(listedNames(), std::vector<std::string>{"keep"});
    EXPECT_EQ(service("a"), nullptr);
}

TEST(Platform, AProcessRemovesItsOwnNamesAndNoOther) {
    // What an ending host sends first: the manager forgets the sender's
    // names as its exit would, and no other process's.
    startManager();
    startHost({"theirs=x.IT"});
    sp<IBinder> mine = new android::BBinder;
    ASSERT_EQ(manager()->addService(String16("mine"), mine), android::OK);
    ASSERT_EQ(manager()->addService(String16("mine too"), mine), android::OK);
    EXPECT_EQ(manager()->removeOwnServices(), android::OK);
    EXPECT_EQ(listedNames(), std::vector<std::string>{"theirs"});
    EXPECT_EQ(service("mine"), nullptr);
    // Removed once more, none is left to remove; registered again, as new.
    EXPECT_EQ(manager()->removeOwnServices(), android::OK);
    EXPECT_EQ(manager()->addService(String16("mine"), mine), android::OK);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"theirs", "mine"}));
}

TEST(Platform, SecondRegistrationOfALiveNameIsRefused) {
    startManager();
    startHost({"a=x.IA"});
    // Run as a plain command to see its status and error text: even with --daemon, the refusal
    // reaches whoever started the host.
    testsupport::RunResult second = testsupport::run_program("servicehost", {"--daemon", "a=x.IB"});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "servicehost: service 'a' is already registered\n");
    // The first registration must be untouched: the descriptor is still x.IA, not the x.IB of the
    // refused host.
    std::string descriptor;
    EXPECT_EQ(queryDescriptor(service("a"), &descriptor), android::OK);
    EXPECT_EQ(descriptor, "x.IA");
}

TEST(Platform, RegisteringAnotherProcesssBinderIsDenied) {
    // The driver vouches that a sender holds what it registers, and does not
    // say who serves it: a call through it reaches its real server.
    if (testsupport::on_binder_driver())
        TARSEL_SKIP(kSocketStandIn, "the binder driver admits any binder the sender holds");
    startManager();
    startHost({"a=x.IA"});
    sp<IBinder> foreign = service("a");
    EXPECT_EQ(manager()->addService(String16("hijack"), foreign), android::PERMISSION_DENIED);
    EXPECT_EQ(service("hijack"), nullptr);
    EXPECT_EQ(manager()->addService(String16("mine"), new android::BBinder), android::OK);
}

TEST(Platform, AMebibyteParcelGoesThroughBothWays) {
    startManager();
    startHost({"echo=x.IE"});
    // Each letter takes two bytes as UTF-16, so 524,288 letters make 1,048,576 bytes, and what the
    // parcel adds to the text carries it past the mebibyte asserted below.
    const std::string big(512 * 1024, 'z');
    Parcel data, reply;
    data.writeString16(String16(big.c_str()));
    ASSERT_GT(data.dataSize(), 1024u * 1024);
    ASSERT_EQ(service("echo")->transact(9, data, &reply), android::OK);
    EXPECT_EQ(reply.readInt32(), 9);
    EXPECT_EQ(text(reply.readString16()), big);
}

TEST(Platform, AParcelOverTheLimitFailsAndTheConnectionStillWorks) {
    startManager();
    startHost({"echo=x.IE"});
    Parcel data, reply;
    // 1,126,400 letters take 2,252,800 bytes, a little over twice the text that the test above
    // gets through.
    data.writeString16(String16(std::string(1100 * 1024, 'z').c_str()));
    EXPECT_EQ(service("echo")->transact(9, data, &reply), android::FAILED_TRANSACTION);
    std::string descriptor;
    EXPECT_EQ(queryDescriptor(service("echo"), &descriptor), android::OK);
}

TEST(Platform, RecordsEachTransactionAsOneLine) {
    startManager();
    // The pid keeps test processes running at the same time from sharing a file.
    const std::string file = testing::TempDir() + "record-" + std::to_string(getpid());
    startHost({"--record", file, "r=x.IR", "f=x.IF:fail"});
    std::string descriptor;
    // The statuses of both calls are ignored: the record must hold a line for each, including the
    // one the service fails.
    queryDescriptor(service("r"), &descriptor);
    Parcel data, reply;
    data.writeInt32(-1);
    data.writeString16(String16("\\"));
    // The code is above the int32 maximum of 2,147,483,647, so the record must print it unsigned;
    // as a signed number it would read -294967296.
    service("f")->transact(4000000000u, data, &reply);
    // Read while the host is still running, so each line has to be in the file by the time its
    // call returns.
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The string sent is a single backslash, and the record escapes it as two; the four in this
    // literal are those two escaped again for C++.
    EXPECT_EQ(all, "r " + std::to_string(testsupport::wire::kDescriptorQuery) +
                       " Parcel()\nf 4000000000 Parcel(i32 -1, s16 \"\\\\\")\n");
    unlink(file.c_str());
}

struct StartFailure {
    const char* name;
    // Whether the test starts a manager before it runs the program.
    bool managerRunning;
    std::string program;
    std::vector<std::string> arguments;
    std::string error;
};

using testsupport::row_printing::operator<<;

class ProgramStart : public testing::TestWithParam<StartFailure> {};

// Status 1 means the arguments were accepted but the start failed; arguments that are refused give
// 2, as ProgramArguments checks.
TEST_P(ProgramStart, FailsWithOneLineAndStatus1) {
    if (GetParam().managerRunning)
        startManager();
    testsupport::RunResult run = testsupport::run_program(GetParam().program, GetParam().arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, GetParam().error);
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramStart,
                         testing::Values(StartFailure{
                             "ASecondManager",
                             true,
                             "servicemanager",
                             {"--daemon"},
                             "servicemanager: a service manager is already running\n"}),
                         testsupport::case_name);

// Short of descriptors, the host fails at one step or another as the limit
// grows, always with one line that names the step and the system's reason,
// until it has enough to start.
TEST(Programs, AHostShortOfDescriptorsSaysWhatFailedAndWhy) {
    // Started outside prlimit, so the manager keeps its normal limit and only the host runs short.
    startManager();
    std::set<std::string> lines;
    bool started = false;
    // A limit of 3 leaves room for standard input, output and error alone. The loop ends at the
    // first success, since that host stays up holding the name a and the next one would be refused
    // for it.
    for (int limit = 3; limit <= 64 && !started; ++limit) {
        std::vector<std::string> command = {"prlimit", "--nofile=" + std::to_string(limit)};
        // The leak checker needs descriptors of its own at exit, and the
        // host has none left to give it.
        if (const char* asan = getenv("ASAN_OPTIONS"))
            command.insert(command.begin(),
                           {"env", std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0"});
        for (const std::string& word :
             testsupport::program_command("servicehost", {"--daemon", "a=x"}))
            command.push_back(word);
        testsupport::RunResult run = testsupport::run_command(command);
        started = run.status == 0;
        // Under an emulator, the lowest limits stop the emulator itself.
        if (started || run.err.rfind("servicehost: ", 0) != 0)
            continue;
        EXPECT_EQ(run.status, 1) << run.err;
        // The first newline being the last character means exactly one line. Empty output cannot
        // get here, as it lacks the prefix tested above.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        lines.insert(run.err);
    }
    // The set folds equal messages from different limits into one, so this asks that at least one
    // limit stopped the host at this step.
    EXPECT_EQ(lines.count("servicehost: cannot reach the service manager: Too many open files\n"),
              1u);
    EXPECT_TRUE(started);
    EXPECT_EQ(listedNames(), std::vector<std::string>{"a"});
}

// A host started before any manager waits for one, says so once, and
// registers its names when one comes.
TEST(Programs, AHostStartedBeforeItsManagerRegistersOnceItComes) {
    const std::string said = testsupport::temp_dir() + "/host-stderr";
    // The shell takes the first word after the script as $0, the file, and the rest as $@, the
    // host's command. Standard error goes to a file because the test must read it while the
    // command is still running.
    std::vector<std::string> command = {"sh", "-c", "\"$@\" 2>\"$0\"", said};
    for (const std::string& word :
         testsupport::program_command("servicehost", {"--daemon", "a=x.IA", "b=x.IB"}))
        command.push_back(word);
    // Written by the thread below, so it may be read only after the join.
    testsupport::RunResult host;
    std::thread starting([&] { host = testsupport::run_command(command); });
    const std::string waiting = "servicehost: waiting for the service manager\n";
    // Opens the file anew at each poll; until the shell has created it, the result is an empty
    // string and the wait goes on.
    auto readSaid = [&said] {
        std::ifstream file(said);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    // Does not end the test on failure: returning with the thread unjoined would terminate the
    // whole process.
    EXPECT_TRUE(
        testsupport::wait_until([&] { return readSaid() == waiting; }, std::chrono::seconds(20)));
    // Must come before the join, since the host's command waits for a manager.
    startManager();
    starting.join();
    EXPECT_EQ(host.status, 0);
    EXPECT_EQ(readSaid(), waiting);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a", "b"}));
}

struct BadArguments {
    std::string program;
    std::vector<std::string> arguments;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadArguments.
void PrintTo(const BadArguments& c, std::ostream* os) {
    *os << c.program;
    for (const std::string& argument : c.arguments)
        *os << ' ' << argument;
}

// A row's name: the program, then each argument spelled out.
std::string argumentsName(const testing::TestParamInfo<BadArguments>& row) {
    // Names must differ within the suite. The underscore added per argument keeps a row ending in
    // an empty argument apart from the row without it.
    std::string name = row.param.program;
    for (const std::string& argument : row.param.arguments)
        name += "_" + testsupport::spelled(argument);
    return name;
}

class ProgramArguments : public testing::TestWithParam<BadArguments> {};

// No manager is started here, so bad arguments must be refused before the program needs one.
TEST_P(ProgramArguments, AreRefusedWithOneLineAndStatus2) {
    testsupport::RunResult run = testsupport::run_program(GetParam().program, GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, GetParam().error);
    EXPECT_EQ(run.out, "");
}

// A std::string, so that the rows can append it to a literal with +.
const std::string kWant = " (want NAME=DESCRIPTOR[:echo|fail|nodesc])\n";
const std::string kManagerWant =
    " (want [--daemon] [--allow-uid UID]... [--stale NAME]... [--request-deadline MS])\n";

// An option lacking its value is reported as a bad argument, while an unusable value is quoted
// itself: --request-deadline alone names the option, but with 0 it names '0'. 86400001 is one more
// than the milliseconds in a day, 24 x 3600 x 1000.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramArguments,
    testing::Values(
        BadArguments{"servicehost", {"x"}, "servicehost: bad service argument 'x'" + kWant},
        BadArguments{"servicehost", {"=x"}, "servicehost: bad service argument '=x'" + kWant},
        BadArguments{
            "servicehost", {"a=x:loud"}, "servicehost: bad service argument 'a=x:loud'" + kWant},
        BadArguments{"servicehost", {"--record"}, "servicehost: --record needs a file\n"},
        BadArguments{
            "servicemanager", {"--bogus"}, "servicemanager: bad argument '--bogus'" + kManagerWant},
        BadArguments{
            "servicemanager", {"--stale"}, "servicemanager: bad argument '--stale'" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--request-deadline"},
                     "servicemanager: bad argument '--request-deadline'" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--request-deadline", "0"},
                     "servicemanager: bad request deadline '0'" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--request-deadline", "-1"},
                     "servicemanager: bad request deadline '-1'" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--request-deadline", "5s"},
                     "servicemanager: bad request deadline '5s'" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--request-deadline", "86400001"},
                     "servicemanager: bad request deadline '86400001'" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--request-deadline", ""},
                     "servicemanager: bad request deadline ''" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--allow-uid"},
                     "servicemanager: bad argument '--allow-uid'" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--allow-uid", "-1"},
                     "servicemanager: bad user id '-1'" + kManagerWant},
        // The id that stands for no user at all.
        BadArguments{"servicemanager",
                     {"--allow-uid", "4294967295"},
                     "servicemanager: bad user id '4294967295'" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--allow-uid", "1000x"},
                     "servicemanager: bad user id '1000x'" + kManagerWant},
        BadArguments{"servicemanager",
                     {"--allow-uid", ""},
                     "servicemanager: bad user id ''" + kManagerWant}),
    argumentsName);

}  // namespace
