#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <binder/Binder.h>
#include <binder/CallingPeer.h>
#include <binder/ConnectionLimits.h>
#include <utils/Errors.h>
#include <utils/Export.h>
#include <utils/UniqueFd.h>

namespace android {

class ServerLoop;
class DriverLoop;
class PeerLimits;

// Serves this process's binders to other processes: one event loop over a
// listening socket and every connection made to it, or, on the kernel's
// binder driver, over the driver's work for this process.
class ANDROID_API BinderServer {
public:
    using DescriptorReady = std::function<void()>;

    // A server, in out; or the negative errno of what its loop could not
    // make.
    static status_t create(std::unique_ptr<BinderServer>* out);
    // For a service manager given its listening socket (socket activation),
    // before anything of the process's reaches for a binder: the process
    // then takes the binder driver when it can, without first looking for
    // a manager at that socket, where only it would answer.
    static void managerSocketGiven();
    ~BinderServer();
    BinderServer(const BinderServer&) = delete;
    BinderServer& operator=(const BinderServer&) = delete;

    // Listens at this process's own address, where the proxies of the
    // binders it hands out connect. Returns OK or a negative status, with
    // one line in problem saying why.
    status_t listenForProcess(std::string* problem);
    // Listens at the service manager's address of this user and serves
    // manager there. ALREADY_EXISTS when another manager answers there.
    status_t listenForServiceManager(const sp<BBinder>& manager, std::string* problem);
    // The same on listener, a socket already listening at that address that
    // another process (the system's service manager) made and handed over.
    // On the binder driver, the manager serves there instead, and each
    // connection made to listener is closed at once: a client of the socket
    // stand-in learns without waiting that no manager answers on it.
    status_t listenForServiceManager(const sp<BBinder>& manager, UniqueFd listener,
                                     std::string* problem);

    // One line naming the binder driver served on, for a daemon to say at
    // start; empty on the socket stand-in.
    static std::string transportDescription();

    // What clients may hold (ConnectionLimits' defaults unless set); set
    // before serve().
    void setLimits(const ConnectionLimits& limits);

    // Calls onReady in the loop whenever fd is readable, before any request
    // that arrives with it is answered, until unwatch(fd). The caller keeps
    // fd open until then. OK, or a negative errno when fd cannot be watched.
    status_t watch(int fd, DescriptorReady onReady);
    void unwatch(int fd);

    // Calls onGone in the loop once the process that serves binder is gone,
    // until unwatchServer(process). process is a descriptor of that process
    // (callingProcess() of the one that handed binder over), which the
    // caller keeps open until then, and a reference to binder with it. On
    // either transport the descriptor is watched, as one of user's
    // connections (ConnectionLimits: -EMFILE says that the user's share is
    // full); on the binder driver, which cannot say whose binder is, the
    // driver's death notification on binder tells too. OK, or a negative
    // errno when it cannot be watched.
    status_t watchServer(uid_t user, const sp<IBinder>& binder, int process,
                         DescriptorReady onGone);
    void unwatchServer(int process);

    // Serves until stop() is called; returns OK or a negative errno.
    status_t serve();

    // Ends serve(); safe to call from a signal handler or another thread.
    void stop();
    // Waits up to milliseconds for stop(), before or while serving; true
    // once stop() has been called. For a server that waits for something
    // else before it serves.
    bool stoppedWithin(int milliseconds) const;
    // After serve(), before the process ends: waits up to bound until no
    // other process holds a binder of this one, as the binder driver tells.
    // Linux 6.1's driver may never free a binder of a process that ends
    // while a call to it is on its way; once nothing holds it, none can be.
    // At once on the socket stand-in, which counts no holders.
    void awaitReleased(std::chrono::milliseconds bound);
    // Makes SIGTERM and SIGINT stop this server, for as long as it lives.
    void stopOnTerminationSignals();

private:
    BinderServer(std::unique_ptr<ServerLoop> loop, std::unique_ptr<DriverLoop> driverLoop);
    // Closes each connection made to listener as it comes, in the loop.
    status_t shedConnections(UniqueFd listener, std::string* problem);

    // One of the two: the socket stand-in's loop, or the driver's.
    std::unique_ptr<ServerLoop> mLoop;
    std::unique_ptr<DriverLoop> mDriverLoop;
    // On the driver, the shares that the descriptors watchServer() holds are
    // counted in (the stand-in's loop counts its own), and whose each is.
    std::unique_ptr<PeerLimits> mDriverShares;
    std::map<int, uid_t> mWatchedFor;
    // On the driver, the listener handed over, whose connections are shed.
    UniqueFd mShedListener;
};

}  // namespace android
