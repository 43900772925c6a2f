#include <binder/BinderServer.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <binder_private/ServiceManagerProtocol.h>
#include <utils/StatusText.h>

#include "objects/ObjectTable.h"
#include "objects/References.h"
#include "server/PeerLimits.h"
#include "server/ServerLoop.h"
#include "transport/driver/DriverLoop.h"
#include "transport/driver/DriverProcess.h"
#include "transport/driver/DriverThread.h"
#include "transport/driver/DriverTransport.h"
#include "transport/socket/Address.h"

namespace android {

namespace {

using ServeGuard = std::lock_guard<std::recursive_mutex>;

// The server that SIGTERM and SIGINT stop, if any.
std::atomic<BinderServer*> gSignalled{nullptr};

// Runs inside a signal handler, so stop() and whatever it calls must stay async-signal-safe. Once
// the registered server is gone the pointer is null and the signal does nothing.
void onTerminationSignal(int) {
    if (BinderServer* server = gSignalled.load())
        server->stop();
}

// The driver's status when it cannot be used, with its one line.
status_t driverStatus(std::string* problem) {
    const DriverTransport* driver = driverTransport();
    if (driver->status() != OK)
        *problem = driver->problem();
    return driver->status();
}

}  // namespace

BinderServer::BinderServer(std::unique_ptr<ServerLoop> loop, std::unique_ptr<DriverLoop> driverLoop)
    : mLoop(std::move(loop)), mDriverLoop(std::move(driverLoop)) {
    if (mDriverLoop) {
        mDriverShares = std::make_unique<PeerLimits>(geteuid());
        // With no mLoop, setLimits() goes straight to mDriverShares, so the shares must exist
        // before the defaults are applied.
        setLimits(ConnectionLimits());
    }
}

status_t BinderServer::create(std::unique_ptr<BinderServer>* out) {
    if (driverTransport() != nullptr) {
        std::unique_ptr<DriverLoop> driverLoop;
        if (const status_t status = DriverLoop::create(&driverLoop); status != OK)
            return status;
        // Both hooks are in place before the caller gets a server to run, so requests and holds
        // have a way to the object table from the start.
        DriverThread::setDispatch(dispatch);
        DriverThread::setHold(holdObject);
        out->reset(new BinderServer(nullptr, std::move(driverLoop)));
        return OK;
    }
    std::unique_ptr<ServerLoop> loop;
    if (const status_t status = ServerLoop::create(&loop); status != OK)
        return status;
    out->reset(new BinderServer(std::move(loop), nullptr));
    return OK;
}

void BinderServer::managerSocketGiven() {
    skipStandInManagerLook();
}

BinderServer::~BinderServer() {
    BinderServer* self = this;
    // Clears the registration only if it is this server's; another server that registered later
    // keeps its own. The exchange needs a local copy because it writes the current value there
    // when it fails.
    gSignalled.compare_exchange_strong(self, nullptr);
}

status_t BinderServer::listenForProcess(std::string* problem) {
    // The driver delivers what is sent to this process's objects: there is
    // no address to take.
    if (mDriverLoop)
        return driverStatus(problem);
    return mLoop->listen(address::processName(getpid()), problem);
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager, std::string* problem) {
    if (mDriverLoop) {
        DriverThread* thread = DriverThread::current();
        if (thread == nullptr)
            return driverStatus(problem);
        // Published before the role is taken: a transaction may arrive as soon as this process is
        // the context manager, and would get DEAD_OBJECT if the cookie were still unknown.
        ObjectTable::instance().publishAs(manager.get(), service_manager_protocol::kManagerObject);
        const status_t status =
            thread->becomeContextManager(service_manager_protocol::kManagerObject);
        // ALREADY_EXISTS goes back with no text in problem, so a caller has to recognise it by the
        // status.
        if (status != OK && status != ALREADY_EXISTS)
            *problem = "cannot become the context manager of " +
                       driverTransport()->process()->path() + ": " +
                       (status == -ETIMEDOUT ? "another process holds it and does not answer"
                                             : statusText(status));
        return status;
    }
    status_t status = mLoop->listen(address::managerName(), problem);
    // Published only once listening has succeeded, so a failure leaves the table as it was.
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), service_manager_protocol::kManagerObject);
    return status;
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager, UniqueFd listener,
                                               std::string* problem) {
    if (mDriverLoop) {
        // The role comes first: if it cannot be had, the given socket is closed on return and
        // never watched.
        const status_t status = listenForServiceManager(manager, problem);
        if (status != OK)
            return status;
        return shedConnections(std::move(listener), problem);
    }
    status_t status = mLoop->listenOn(std::move(listener), problem);
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), service_manager_protocol::kManagerObject);
    return status;
}

// Accepts and closes whatever connects to the given socket, so a client there sees its connection
// end instead of waiting in the queue.
status_t BinderServer::shedConnections(UniqueFd listener, std::string* problem) {
    const int fd = listener.get();
    // The accept loop below ends only when accept4() fails. With three clients waiting, the fourth
    // call must return EAGAIN; on a blocking socket it would stall the whole loop. The flags
    // already set are kept.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        const status_t failure = -errno;
        *problem = std::string("the given socket: ") + systemErrorText(failure);
        return failure;
    }
    const status_t status = mDriverLoop->watch(fd, [fd] {
        for (int connection; (connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            close(connection);
    });
    if (status != OK) {
        *problem = std::string("the given socket: ") + systemErrorText(status);
        return status;
    }
    // The callback has only the number, so the server must own the descriptor to keep that number
    // valid.
    mShedListener = std::move(listener);
    return OK;
}

void BinderServer::setLimits(const ConnectionLimits& limits) {
    // On the driver, the request size alone applies: the driver places each
    // request in this process's buffer before it is seen.
    if (mLoop) {
        mLoop->setLimits(limits);
        return;
    }
    DriverThread::setMaxRequestSize(limits.maxRequestSize);
    mDriverShares->configure(limits);
    // When the soft limit is infinite or cannot be read, the shares keep the descriptor limit they
    // already had.
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY)
        mDriverShares->setDescriptorLimit(static_cast<size_t>(descriptors.rlim_cur));
}

std::string BinderServer::transportDescription() {
    const DriverTransport* driver = driverTransport();
    if (driver == nullptr)
        return std::string();
    if (driver->process() == nullptr)
        return "cannot use the binder driver: " + driver->problem();
    return "serving on the binder driver at " + driver->process()->path();
}

status_t BinderServer::watch(int fd, DescriptorReady onReady) {
    if (mDriverLoop)
        return mDriverLoop->watch(fd, std::move(onReady));
    return mLoop->watch(fd, std::move(onReady));
}

void BinderServer::unwatch(int fd) {
    if (mDriverLoop)
        mDriverLoop->unwatch(fd);
    else
        mLoop->unwatch(fd);
}

status_t BinderServer::watchServer(uid_t user, const sp<IBinder>& binder, int process,
                                   DescriptorReady onGone) {
    if (!mDriverLoop)
        return mLoop->watch(process, std::move(onGone), user);
    ObjectRef ref;
    if (binder == nullptr || !toObjectRef(binder, &ref))
        return BAD_TYPE;
    // The lock is recursive, so a thread that already holds it may call this.
    const ServeGuard serving(DriverThread::serveLock());
    // Taken before any watch is set, and given back either on failure below or by unwatchServer().
    if (!mDriverShares->admit(user))
        return -EMFILE;
    // Told only once the process has exited: its number may be another's
    // descriptor by the time a wake that was meant for it is acted on.
    status_t status = mDriverLoop->watch(process, [process, onGone] {
        pollfd exited{process, POLLIN, 0};
        if (poll(&exited, 1, 0) > 0)
            onGone();
    });
    // An object of this process's own lives as long as the watcher does.
    if (status == OK && ref.process == 0) {
        status = mDriverLoop->watchDeath(process, ref.object, onGone);
        // Undoes the first watch, so that a failed call leaves no callback behind.
        if (status != OK)
            mDriverLoop->unwatch(process);
    }
    if (status != OK) {
        mDriverShares->leave(user);
        return status;
    }
    // unwatchServer() is told only the descriptor, and finds here whose share to give back.
    mWatchedFor[process] = user;
    return OK;
}

void BinderServer::unwatchServer(int process) {
    if (!mDriverLoop) {
        mLoop->unwatch(process);
        return;
    }
    const ServeGuard serving(DriverThread::serveLock());
    auto found = mWatchedFor.find(process);
    // A descriptor that is unknown or already unwatched stops here, so no share is given back
    // twice.
    if (found == mWatchedFor.end())
        return;
    mDriverLoop->unwatchDeath(process);
    mDriverLoop->unwatch(process);
    mDriverShares->leave(found->second);
    mWatchedFor.erase(found);
}

status_t BinderServer::serve() {
    if (mDriverLoop)
        return mDriverLoop->run();
    return mLoop->run();
}

void BinderServer::stop() {
    if (mDriverLoop)
        mDriverLoop->stop();
    else
        mLoop->stop();
}

// Keeps serving while it waits, because the releases that empty the table are themselves delivered
// by the driver and reach letGo() through the hold hook.
void BinderServer::awaitReleased(std::chrono::milliseconds bound) {
    // What the wait ends with makes no difference to a process about to
    // end. Nothing is held on the socket stand-in.
    if (mDriverLoop)
        mDriverLoop->serveUntil([] { return !ObjectTable::instance().holdsAny(); }, bound);
}

bool BinderServer::stoppedWithin(int milliseconds) const {
    if (mDriverLoop)
        return mDriverLoop->stoppedWithin(milliseconds);
    return mLoop->stoppedWithin(milliseconds);
}

void BinderServer::stopOnTerminationSignals() {
    // Stored before the handlers are installed, so the first signal already finds its server. A
    // later call from another server replaces this one.
    gSignalled.store(this);
    // Zeroed, so SA_RESTART is not set and a blocking call that the signal interrupts may fail
    // with EINTR.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace android
