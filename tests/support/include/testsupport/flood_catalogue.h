#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/flood.h>

// The floods a daemon must live through, in one place for the tests that
// bound what they cost and the benchmarks that measure it.
namespace testsupport {

// The descriptor limit a flooded daemon runs under: fewer than the idle
// flood opens.
constexpr size_t kFloodedDaemonDescriptors = 16384;

struct FloodKind {
    std::string name;            // as in a test's name: OneByteEach
    std::string description;     // as in a table's row: one byte on each of 10,000 connections
    size_t connections;          // of each flooding user
    std::vector<uint8_t> bytes;  // what each connection sends, then holds unread
    size_t users = 1;            // flooding users: nobody and the users below it
    // Two processes connecting and closing, besides any connections: as
    // nobody when they flood alone, else as a user below the flooding ones.
    bool churn = false;
    size_t daemonDescriptors = kFloodedDaemonDescriptors;
    size_t names = 0;  // names the manager lists besides the host's
    // Busy: each connection asks again as soon as it has its reply.
    Flood::Pace pace = Flood::Pace::Once;
    size_t hostNames = 1;  // the host's names: a, then s1, s2...
    // What the daemon holds of the flood, in bytes, once it has taken in
    // every request: waited for before the daemon is measured. 0 when the
    // flood makes it hold nothing in particular.
    size_t heldBytes = 0;
    // Each connection comes from a process of its own, of a user the manager
    // admits, which registers a name of its own there and holds it.
    bool registering = false;
};

// The first byte of a header on each connection: a started message that
// never goes on.
FloodKind one_byte_each();
// Connections that send nothing, more than the daemon has descriptors.
FloodKind idle_past_the_descriptor_limit();
// A header announcing the largest payload, then half of it.
FloodKind half_sent_largest_requests();
// Echo requests to the host's service as large as its reply may be, each
// answered with a copy the flooding user never reads.
FloodKind unread_echo_replies();
// Requests for the first page of 20,000 names, never read.
FloodKind unread_list_pages();
// Two processes doing nothing but connect() and close().
FloodKind connect_churn();
// Users each holding a whole share of connections: four at a descriptor
// limit that all of them together would use up, or many at the usual one.
FloodKind four_users_at_the_descriptor_limit();
FloodKind idle_shares_of_sixteen_users();
// Sixteen users, each with unread echo replies just under its share: what
// all of them could hold together is far past the total.
FloodKind unread_echo_replies_of_sixteen_users();
// Requests of 60,000 bytes, a size the heap serves, all but the last bytes
// sent on 256 connections of each user: the payloads the daemon takes in
// (15 MB of one user, the 24 MiB kept from users not trusted of several)
// are held at once until the flood closes its connections, and then freed
// in the middle of the heap, which a daemon that does not trim keeps.
FloodKind heap_pinning_requests(size_t users);

// Processes of an admitted user at a manager of 1,024 descriptors, 1,100 of
// them, each registering one name: each process held counts as one of the
// user's connections, so that the user reaches its share and is refused
// long before the manager runs short.
FloodKind registrant_processes();

// Busy floods of 256 connections for each of users, with connect churn
// besides where churn is set, against a host of 1,000 names: list pages at
// the manager, pings or small echoes at the host.
FloodKind busy_list_pages(size_t users, bool churn);
FloodKind busy_pings(size_t users, bool churn);
FloodKind busy_echoes(size_t users, bool churn);

// One flood of a kind against address, held until stop() or destruction.
class KindFlood {
public:
    KindFlood(std::string address, FloodKind kind);
    KindFlood(const KindFlood&) = delete;
    KindFlood& operator=(const KindFlood&) = delete;

    // Starts the churn or each user's connections in turn, waiting until
    // each user's are made; false when one failed, error() says why.
    bool start();
    const std::string& error() const { return mError; }
    // Connections on which all the bytes went out, all users together; of a
    // registering kind, the registrations accepted.
    size_t fully_sent() const { return mFullySent; }
    // Ends the flood; churned() then counts what the churn made.
    void stop();
    size_t churned() const { return mChurned; }

private:
    const std::string mAddress;
    const FloodKind mKind;
    // The registering processes of a registering kind: false when one
    // failed or was refused otherwise than for its user's share.
    bool startRegistrants();

    std::unique_ptr<ConnectChurn> mChurn;
    std::vector<std::unique_ptr<Flood>> mUsers;
    std::unique_ptr<ReleasedChildren> mRegistrants;
    std::string mError;
    size_t mFullySent = 0;
    size_t mChurned = 0;
};

}  // namespace testsupport
