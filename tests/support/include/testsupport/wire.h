#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a raw peer needs to meet the platform's processes without its
// library: their socket addresses and the framing of a transaction, written
// out here once, independently of the library's own code.
namespace testsupport::wire {

// Socket paths of root's processes, in the system place.
std::string manager_address();
std::string process_address(pid_t pid);

// A connected close-on-exec stream socket, or -1 with errno set.
int connect_to(const std::string& address);
// A close-on-exec stream socket bound to address and not yet listening, or
// -1 with errno set: for a listen() made by another process.
int bind_to(const std::string& address);
// A listening close-on-exec stream socket, or -1 with errno set.
int listen_at(const std::string& address);

// Sends every byte to fd, however many calls it takes; false when the
// connection fails first.
bool send_all(int fd, const std::vector<uint8_t>& bytes);
// Reads exactly size bytes from fd; false when the stream ends or fails first.
bool read_exactly(int fd, void* bytes, size_t size);
// Reads one whole frame from fd, its header and the payload it announces;
// false when the stream ends or fails first.
bool read_frame(int fd, std::vector<uint8_t>* frame);
// What read_reply_status gives when no reply came: no reply carries a
// positive status.
constexpr int32_t kNoReply = 1;
// Reads one whole reply frame from fd and gives its status, or kNoReply
// when the stream ends or fails first.
int32_t read_reply_status(int fd);
// Sends frame to fd and gives the reply's status, as read_reply_status.
int32_t request_status(int fd, const std::vector<uint8_t>& frame);

// A frame: a header of little-endian u32 fields, then the payload.
constexpr size_t kHeaderSize = 28;
enum HeaderField : size_t {
    kMagicAt = 0,
    kKindAt = 4,
    kObjectAt = 8,
    kCodeAt = 12,
    kFlagsAt = 16,
    kStatusAt = 20,
    kLengthAt = 24,
};
constexpr uint32_t kMagic = 0x52444E42;
constexpr uint32_t kRequest = 1;
constexpr uint32_t kReply = 2;

// The code of the query every binder answers with its interface descriptor.
constexpr uint32_t kDescriptorQuery = 0x5F4E5446;

// The bytes of one request frame as a client sends it.
std::vector<uint8_t> request_frame(uint32_t object_id, uint32_t code,
                                   const std::vector<uint8_t>& payload);
// The service manager's request for the page of its listing after cursor:
// code 2 on object 0, with the cursor's high and low halves as two i32
// (type tag, then value, each). Names are numbered from 1 as registered;
// the cursor 0 asks for the first page.
std::vector<uint8_t> list_page_request(uint64_t cursor);
std::vector<uint8_t> first_list_page_request();
// The bytes of one reply frame as a server sends it.
std::vector<uint8_t> reply_frame(int32_t status, const std::vector<uint8_t>& payload);

uint32_t field(const uint8_t* header, HeaderField at);
// Overwrites one header field, e.g. to announce a length that is not there.
void set_field(std::vector<uint8_t>& frame, HeaderField at, uint32_t value);
// A copy of frame with one header field overwritten.
std::vector<uint8_t> with_field(std::vector<uint8_t> frame, HeaderField at, uint32_t value);

}  // namespace testsupport::wire
