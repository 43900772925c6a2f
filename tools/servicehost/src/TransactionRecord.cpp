#include "TransactionRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <binder/Parcel.h>
#include <startup/Report.h>
#include <utils/TextOutput.h>

namespace android {

namespace {

// The most a line can take: a parcel prints in at most three bytes of text
// per byte it holds ("\u00e9" for the two bytes of a unit), "Parcel()"
// around them, the name, the code's ten digits, two spaces and the newline.
off_t longestLine(const std::string& service, const Parcel& data) {
    return static_cast<off_t>(3 * data.dataSize() + service.size() + 21);
}

}  // namespace

status_t TransactionRecord::open(const std::string& path) {
    mFd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    struct stat st;
    if (!mFd.valid() || fstat(mFd.get(), &st) != 0)
        return -errno;
    mPath = path;
    mSize = st.st_size;
    return OK;
}

void TransactionRecord::add(const std::string& service, uint32_t code, const Parcel& data) {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mFd.valid() || mFull)
        return;
    if (mSize + longestLine(service, data) > kLimit) {
        mFull = true;
        report(Priority::Warning, mPath + " holds all it may (" + std::to_string(kLimit) +
                                      " bytes): no more transactions are recorded");
        return;
    }
    {
        // TextOutput gathers until the line ends, then writes it in one call.
        TextOutput line(mFd.get());
        line << service.c_str() << ' ' << code << ' ';
        data.print(line);
        line << endl;
    }
    // What the file holds now, lines of any other writer included.
    struct stat st;
    mSize = fstat(mFd.get(), &st) == 0 ? st.st_size : kLimit;
}

}  // namespace android
