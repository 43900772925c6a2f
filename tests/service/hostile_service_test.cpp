// The service tool against services that answer what no proper service
// would: it prints its reply line (empty) and one error line, or lists the
// service with empty brackets, and ends with its usual status.
#include <gtest/gtest.h>

#include <binder/IBinder.h>
#include <binder/Parcel.h>

#include <testsupport/case_name.h>
#include <testsupport/wire.h>

#include "platform_world.h"
#include "raw_service.h"

namespace {

using android::IBinder;
using Answer = RawService::Answer;

// Copies the payload out, so the bytes outlive the parcel they came from.
std::vector<uint8_t> bytes_of(const android::Parcel& parcel) {
    return std::vector<uint8_t>(parcel.data(), parcel.data() + parcel.dataSize());
}

// The answer a proper service gives to the descriptor query. The call tests need it to get past
// that query, and the descriptor tests cut it short.
std::vector<uint8_t> descriptor_reply() {
    android::Parcel reply;
    reply.writeString16(android::String16("x.IHostile"));
    return testsupport::wire::reply_frame(0, bytes_of(reply));
}

// Takes its bytes by value, so a shared reply such as kInt32Reply stays whole. The size must be
// below the current one, since resize would otherwise pad with zeros.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Changes the length field alone and leaves the payload as it is, so the header and the bytes that
// follow disagree.
std::vector<uint8_t> announcing(const std::vector<uint8_t>& bytes, uint32_t length) {
    return testsupport::wire::with_field(bytes, testsupport::wire::kLengthAt, length);
}

// One bad answer to a call and the exact text the tool must then write to standard error.
struct HostileReply {
    const char* name;
    Answer answer;  // to the call, after a proper descriptor reply
    std::string error;
};

using testsupport::row_printing::operator<<;

// Takes the number from the status constant, so the expected text follows the platform's value.
std::string failed(int32_t status, const std::string& name) {
    return "service: Transaction failed with status " + std::to_string(status) + " (" + name +
           ")\n";
}

// A well-formed reply that the rows below damage. Its payload is two little-endian 32-bit words,
// the value type 1 and the value 7; UnknownValueType puts 9 in place of the type.
const std::vector<uint8_t> kInt32Reply =
    testsupport::wire::reply_frame(0, {1, 0, 0, 0, 7, 0, 0, 0});

class HostileReplyTest : public ::testing::TestWithParam<HostileReply> {};

// The tool asks for the descriptor first and then sends the call, so the responder has to tell the
// two requests apart by code.
TEST_P(HostileReplyTest, CallPrintsEmptyReplyAndOneErrorLine) {
    platform_world::startManager();
    // The responder runs on the service's thread. GetParam is still valid there because the
    // service is destroyed, and its thread joined, before the test body returns.
    RawService service("hostile", [](uint32_t code) {
        // The proper answer keeps the connection open, as the client may send its call over the
        // same one.
        if (code == IBinder::INTERFACE_TRANSACTION)
            return Answer{descriptor_reply(), false};
        return GetParam().answer;
    });
    testsupport::RunResult run =
        testsupport::run_program("service", {"call", "hostile", "5", "i32", "1"});
    EXPECT_EQ(run.out, "Result: Parcel()\n");
    EXPECT_EQ(run.err, GetParam().error);
    EXPECT_EQ(run.status, 10);
}

// A missing or cut frame ends in DEAD_OBJECT, and a frame that contradicts itself in
// FAILED_TRANSACTION. OversizedLength hangs up too but expects the latter, so the length must be
// refused before its bytes are waited for. Hanging up lets the client see the end of the stream
// instead of waiting for the rest. StringLongerThanPayload announces 0x7FFFFFFF units with none
// following.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileReplyTest,
    ::testing::Values(
        HostileReply{"NoAnswer", Answer{{}, true}, failed(android::DEAD_OBJECT, "DEAD_OBJECT")},
        HostileReply{"HalfAHeader", Answer{cut(kInt32Reply, 10), true},
                     failed(android::DEAD_OBJECT, "DEAD_OBJECT")},
        HostileReply{"TruncatedPayload", Answer{cut(kInt32Reply, kInt32Reply.size() - 3), true},
                     failed(android::DEAD_OBJECT, "DEAD_OBJECT")},
        HostileReply{"OversizedLength", Answer{announcing(kInt32Reply, 0xFFFFFFF0u), true},
                     failed(android::FAILED_TRANSACTION, "FAILED_TRANSACTION")},
        HostileReply{"MoreThanAnnounced", Answer{announcing(kInt32Reply, 4), true},
                     failed(android::FAILED_TRANSACTION, "FAILED_TRANSACTION")},
        HostileReply{"UnknownValueType",
                     Answer{testsupport::wire::reply_frame(0, {9, 0, 0, 0, 7, 0, 0, 0}), true},
                     failed(android::FAILED_TRANSACTION, "FAILED_TRANSACTION")},
        HostileReply{
            "StringLongerThanPayload",
            Answer{testsupport::wire::reply_frame(0, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), true},
            failed(android::FAILED_TRANSACTION, "FAILED_TRANSACTION")},
        HostileReply{"RequestInsteadOfReply",
                     Answer{testsupport::wire::request_frame(0, 5, {}), true},
                     failed(android::FAILED_TRANSACTION, "FAILED_TRANSACTION")},
        HostileReply{"Garbage", Answer{std::vector<uint8_t>(64, 0xAB), true},
                     failed(android::FAILED_TRANSACTION, "FAILED_TRANSACTION")}),
    testsupport::case_name);

// A descriptor query answered badly leaves the service without a descriptor:
// listed with empty brackets, and not there for a call.
struct HostileDescriptor {
    const char* name;
    Answer answer;
};

class HostileDescriptorTest : public ::testing::TestWithParam<HostileDescriptor> {};

// Runs the tool twice against the same service; the responder keeps no state, so both runs meet
// the same bad descriptor.
TEST_P(HostileDescriptorTest, ListsEmptyBracketsAndCallFindsNoService) {
    platform_world::startManager();
    // The host registers before the raw service does, which puts its service at index 0 of the
    // listing and hostile at index 1.
    platform_world::startHost({"after=x.IAfter"});
    // Ignores the code, so the descriptor query itself gets the bad answer.
    RawService service("hostile", [](uint32_t) { return GetParam().answer; });

    // A bad descriptor is no error for a listing: nothing goes to standard error and the status
    // stays 0.
    testsupport::RunResult list = testsupport::run_program("service", {"list"});
    EXPECT_EQ(list.out, "Found 2 services:\n0\tafter: [x.IAfter]\n1\thostile: []\n");
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.status, 0);

    // Without a descriptor the call stops before any transaction, so not even an empty result line
    // is printed.
    testsupport::RunResult call = testsupport::run_program("service", {"call", "hostile", "1"});
    EXPECT_EQ(call.out, "");
    EXPECT_EQ(call.err, "service: Service hostile does not exist\n");
    EXPECT_EQ(call.status, 10);
}

// Integer and Empty are whole frames without a string in them, so they need no hangup. Truncated
// and Hangup leave the client short of a frame and close the connection.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileDescriptorTest,
    ::testing::Values(HostileDescriptor{"Integer", Answer{kInt32Reply, false}},
                      HostileDescriptor{"Empty",
                                        Answer{testsupport::wire::reply_frame(0, {}), false}},
                      HostileDescriptor{"Truncated", Answer{cut(descriptor_reply(), 30), true}},
                      HostileDescriptor{"Hangup", Answer{{}, true}}),
    testsupport::case_name);

}  // namespace
