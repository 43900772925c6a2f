#include <log/log.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Long enough for any line the platform writes; longer ones are cut.
constexpr size_t kLineMax = 1024;

char priority_letter(int prio) {
    static const char kLetters[] = "VDIWEF";
    if (prio < ANDROID_LOG_VERBOSE || prio > ANDROID_LOG_FATAL)
        return '?';
    return kLetters[prio - ANDROID_LOG_VERBOSE];
}

// The syslog level the journal files a line of prio under.
int syslog_level(int prio) {
    switch (prio) {
        case ANDROID_LOG_FATAL:
            return 2;
        case ANDROID_LOG_ERROR:
            return 3;
        case ANDROID_LOG_WARN:
            return 4;
        case ANDROID_LOG_VERBOSE:
        case ANDROID_LOG_DEBUG:
            return 7;
        default:
            return 6;
    }
}

// The number of bytes snprintf-like calls put into a buffer of `room` bytes.
size_t stored(int wanted, size_t room) {
    if (wanted < 0 || room == 0)
        return 0;
    size_t n = static_cast<size_t>(wanted);
    return n < room ? n : room - 1;
}

}  // namespace

extern "C" int tarsel_stderr_is_journal(void) {
    const char* named = getenv("JOURNAL_STREAM");
    if (named == nullptr)
        return 0;
    uintmax_t device = 0, inode = 0;
    int used = 0;
    if (sscanf(named, "%" SCNuMAX ":%" SCNuMAX "%n", &device, &inode, &used) != 2 ||
        named[used] != '\0') {
        return 0;
    }
    struct stat st;
    return fstat(STDERR_FILENO, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    char line[kLineMax];
    // The last byte is kept for the newline.
    const size_t body = sizeof line - 1;
    size_t used = 0;
    if (tarsel_stderr_is_journal())
        used = stored(snprintf(line, body, "<%d>", syslog_level(prio)), body);
    used +=
        stored(snprintf(line + used, body - used, "%c/%s: ", priority_letter(prio), tag ? tag : ""),
               body - used);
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
