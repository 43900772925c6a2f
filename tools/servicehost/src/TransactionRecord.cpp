#include "TransactionRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <binder/Parcel.h>
#include <utils/TextOutput.h>

namespace android {

TransactionRecord::~TransactionRecord() {
    if (mFd >= 0)
        close(mFd);
}

bool TransactionRecord::open(const std::string& path) {
    mFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return mFd >= 0;
}

void TransactionRecord::add(const std::string& service, uint32_t code, const Parcel& data) {
    if (mFd < 0)
        return;
    // TextOutput gathers until the line ends, then writes it in one call.
    TextOutput line(mFd);
    line << service.c_str() << ' ' << code << ' ';
    data.print(line);
    line << endl;
}

}  // namespace android
