#pragma once

#include <cstddef>
#include <string>

#include <utils/Export.h>

namespace android {

class String8;

// A text stream over a file descriptor. Text is gathered until a line ends
// and then written in one piece, so that each line (and each block of lines
// given at once) reaches the descriptor whole. A stream buffered in blocks
// gathers whole lines until they fill a block, or until flush(): one write
// for many lines. A stream tied to another flushes that one before it
// writes, so that text given to both in turn reaches a shared descriptor in
// the order it was given.
class ANDROID_API TextOutput {
public:
    enum class Buffering { Lines, Blocks };
    // The size past which a stream buffered in blocks writes its lines.
    static constexpr size_t kBlockSize = 8192;

    explicit TextOutput(int fd, Buffering buffering = Buffering::Lines, TextOutput* tied = nullptr);
    ~TextOutput();

    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    TextOutput& print(const char* text, size_t length);
    // Writes out whatever has been gathered.
    void flush();
    // The errno of the first write that failed since the last call, or 0;
    // text that could not be written is dropped.
    int takeWriteError();

    TextOutput& operator<<(const char* text);
    TextOutput& operator<<(const String8& text);
    TextOutput& operator<<(char c);
    TextOutput& operator<<(unsigned int value);
    TextOutput& operator<<(unsigned long value);
    TextOutput& operator<<(unsigned long long value);
    TextOutput& operator<<(int value);
    TextOutput& operator<<(long value);
    TextOutput& operator<<(long long value);
    TextOutput& operator<<(TextOutput& (*manipulator)(TextOutput&)) { return manipulator(*this); }

private:
    int mFd;
    Buffering mBuffering;
    TextOutput* mTied;
    std::string mPending;
    int mWriteError = 0;
};

// Ends the line.
ANDROID_API TextOutput& endl(TextOutput& to);

// Standard output, buffered in blocks, and standard error, by lines and tied
// to standard output. Both are flushed at exit.
ANDROID_API extern TextOutput& aout;
ANDROID_API extern TextOutput& aerr;

}  // namespace android
