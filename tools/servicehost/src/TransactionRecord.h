#pragma once

#include <cstdint>
#include <string>

namespace android {

class Parcel;

// An append-only log of the transactions the host receives, one whole line
// each ("NAME CODE PARCEL"), so that concurrent writers never interleave.
class TransactionRecord {
public:
    TransactionRecord() = default;
    ~TransactionRecord();
    TransactionRecord(const TransactionRecord&) = delete;
    TransactionRecord& operator=(const TransactionRecord&) = delete;

    // Returns false with errno set when the file cannot be opened.
    bool open(const std::string& path);
    void add(const std::string& service, uint32_t code, const Parcel& data);

private:
    int mFd = -1;
};

}  // namespace android
