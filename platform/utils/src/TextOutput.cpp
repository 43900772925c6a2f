#include <utils/String8.h>
#include <utils/TextOutput.h>
#include <utils/WriteFully.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace android {

namespace {

// Set once the exit-time flush has run: from then on nothing may stay
// pending, since no later flush will come.
std::atomic<bool> gUnbuffered{false};

template <typename Unsigned>
TextOutput& printUnsigned(TextOutput& to, Unsigned value, bool negative) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (negative)
        *--p = '-';
    return to.print(p, static_cast<size_t>(end - p));
}

template <typename Signed>
TextOutput& printSigned(TextOutput& to, Signed value) {
    using Unsigned = std::make_unsigned_t<Signed>;
    // Negating in the unsigned type is defined for the minimum value too.
    const Unsigned magnitude =
        value < 0 ? static_cast<Unsigned>(Unsigned{0} - static_cast<Unsigned>(value))
                  : static_cast<Unsigned>(value);
    return printUnsigned(to, magnitude, value < 0);
}

// The standard streams are never destroyed, so that static destructors
// anywhere may still print; an exit handler flushes them instead.
alignas(TextOutput) unsigned char gOutStorage[sizeof(TextOutput)];
alignas(TextOutput) unsigned char gErrStorage[sizeof(TextOutput)];

void flushStandardStreams() {
    gUnbuffered.store(true);
    aout.flush();
    aerr.flush();
}

TextOutput& makeStandardStream(unsigned char* storage, int fd, TextOutput::Buffering buffering,
                               TextOutput* tied) {
    return *new (storage) TextOutput(fd, buffering, tied);
}

}  // namespace

TextOutput& aout =
    makeStandardStream(gOutStorage, STDOUT_FILENO, TextOutput::Buffering::Blocks, nullptr);
TextOutput& aerr =
    makeStandardStream(gErrStorage, STDERR_FILENO, TextOutput::Buffering::Lines, &aout);

namespace {
// Registered while this library initialises, before any program's static
// objects exist, so it runs after all their destructors.
[[maybe_unused]] const int gExitFlushRegistered = atexit(flushStandardStreams);
}  // namespace

TextOutput::TextOutput(int fd, Buffering buffering, TextOutput* tied)
    : mFd(fd), mBuffering(buffering), mTied(tied) {}

TextOutput::~TextOutput() {
    flush();
}

TextOutput& TextOutput::print(const char* text, size_t length) {
    mPending.append(text, length);
    if (mPending.empty())
        return *this;
    // Only whole lines leave: by the line, or once they fill a block.
    const bool due = mPending.back() == '\n' &&
                     (mBuffering == Buffering::Lines || mPending.size() >= kBlockSize);
    if (due || gUnbuffered.load())
        flush();
    return *this;
}

void TextOutput::flush() {
    if (mPending.empty())
        return;
    if (mTied != nullptr)
        mTied->flush();
    const int error = -writeFully(mFd, mPending.data(), mPending.size());
    if (error != 0 && mWriteError == 0)
        mWriteError = error;
    mPending.clear();
}

int TextOutput::takeWriteError() {
    const int error = mWriteError;
    mWriteError = 0;
    return error;
}

TextOutput& TextOutput::operator<<(const char* text) {
    return print(text, strlen(text));
}
TextOutput& TextOutput::operator<<(const String8& text) {
    return print(text.c_str(), text.size());
}
TextOutput& TextOutput::operator<<(char c) {
    return print(&c, 1);
}
TextOutput& TextOutput::operator<<(unsigned int value) {
    return printUnsigned(*this, value, false);
}
TextOutput& TextOutput::operator<<(unsigned long value) {
    return printUnsigned(*this, value, false);
}
TextOutput& TextOutput::operator<<(unsigned long long value) {
    return printUnsigned(*this, value, false);
}
TextOutput& TextOutput::operator<<(int value) {
    return printSigned(*this, value);
}
TextOutput& TextOutput::operator<<(long value) {
    return printSigned(*this, value);
}
TextOutput& TextOutput::operator<<(long long value) {
    return printSigned(*this, value);
}

TextOutput& endl(TextOutput& to) {
    return to.print("\n", 1);
}

}  // namespace android
