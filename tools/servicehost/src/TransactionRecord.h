#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>

#include <utils/Errors.h>
#include <utils/UniqueFd.h>

namespace android {

class Parcel;

// An append-only log of the transactions the host receives, one whole line
// each ("NAME CODE PARCEL"), so that concurrent writers never interleave.
// The file never grows past its limit, whatever the host's clients send:
// once the next line might not fit, recording stops, with one line on
// standard error.
class TransactionRecord {
public:
    // The most a record file holds: plenty for a test, little for a disk.
    static constexpr off_t kLimit = 8 * 1024 * 1024;

    TransactionRecord() = default;
    TransactionRecord(const TransactionRecord&) = delete;
    TransactionRecord& operator=(const TransactionRecord&) = delete;

    // Opens path for appending; a negative errno when it cannot.
    status_t open(const std::string& path);
    void add(const std::string& service, uint32_t code, const Parcel& data);

private:
    std::mutex mLock;
    UniqueFd mFd;
    std::string mPath;
    off_t mSize = 0;
    bool mFull = false;
};

}  // namespace android
