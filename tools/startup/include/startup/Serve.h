#pragma once

namespace android {
class BinderServer;
}

// The end of a server program's main, once it is set up: tells its starter
// that it is ready (Daemon::ready), serves until stopped, and gives main's
// exit status: 0, or 1 after one line saying why serving failed.
int serveUntilStopped(android::BinderServer& server);
