#include <log/log.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace {

// Long enough for any line the platform writes; longer ones are cut.
constexpr size_t kLineMax = 1024;

char priority_letter(int prio) {
    static const char kLetters[] = "VDIWEF";
    if (prio < ANDROID_LOG_VERBOSE || prio > ANDROID_LOG_FATAL)
        return '?';
    return kLetters[prio - ANDROID_LOG_VERBOSE];
}

// The number of bytes snprintf-like calls put into a buffer of `room` bytes.
size_t stored(int wanted, size_t room) {
    if (wanted < 0 || room == 0)
        return 0;
    size_t n = static_cast<size_t>(wanted);
    return n < room ? n : room - 1;
}

}  // namespace

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    char line[kLineMax];
    // The last byte is kept for the newline.
    const size_t body = sizeof line - 1;
    size_t used =
        stored(snprintf(line, body, "%c/%s: ", priority_letter(prio), tag ? tag : ""), body);
    va_list args;
    va_start(args, fmt);
    size_t message = stored(vsnprintf(line + used, body - used, fmt, args), body - used);
    va_end(args);
    if (message > 0 && line[used + message - 1] == '\n')
        --message;
    used += message;
    line[used++] = '\n';
    ssize_t written = write(STDERR_FILENO, line, used);
    return static_cast<int>(written);
}
