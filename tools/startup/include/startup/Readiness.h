#pragma once

#include <utils/Errors.h>

// Tells the system's service manager that started this program with a
// notification socket (NOTIFY_SOCKET: a path, or '@' and a name in the
// abstract namespace) that the program is ready: one "READY=1" datagram.
// OK when sent or when no socket was given; otherwise a negative errno,
// and one line on standard error: "program: cannot notify readiness: ...".
android::status_t notifyReady();
