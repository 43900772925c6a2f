#pragma once

// The platform log: one line per message on standard error.

#ifdef __cplusplus
extern "C" {
#endif

#define LOG_API __attribute__((visibility("default")))

enum android_LogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT = 1,
    ANDROID_LOG_VERBOSE = 2,
    ANDROID_LOG_DEBUG = 3,
    ANDROID_LOG_INFO = 4,
    ANDROID_LOG_WARN = 5,
    ANDROID_LOG_ERROR = 6,
    ANDROID_LOG_FATAL = 7,
    ANDROID_LOG_SILENT = 8,
};

// Writes "P/tag: message\n" in one write(2), P being the priority's letter
// (V D I W E F, '?' for others), after the priority's syslog level ("<3>"
// for E) when standard error is the journal's stream. One trailing newline
// of the message is dropped; a message too long for one line is cut.
// Returns the bytes written, or -1.
LOG_API int __android_log_print(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Whether standard error is the stream systemd connected to the journal, as
// JOURNAL_STREAM ("DEVICE:INODE") names it, where a line begins with its
// syslog level. Asked for each line: a daemon may send its standard error
// elsewhere once it is ready.
LOG_API int tarsel_stderr_is_journal(void);

#ifdef __cplusplus
}
#endif
