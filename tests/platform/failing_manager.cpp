// failing_manager: serves as the service manager, answers its ping, and
// fails every other request with FAILED_TRANSACTION, as a manager that
// cannot be asked would. Writes 'r' to standard output once it serves;
// serves until SIGTERM.
#include <unistd.h>

#include <memory>
#include <string>

#include <binder/Binder.h>
#include <binder/BinderServer.h>
#include <binder/IBinder.h>

namespace {

class FailingManager : public android::BBinder {
protected:
    android::status_t onTransact(uint32_t code, const android::Parcel& /*data*/,
                                 android::Parcel* /*reply*/, uint32_t /*flags*/) override {
        return code == android::IBinder::PING_TRANSACTION ? android::OK
                                                          : android::FAILED_TRANSACTION;
    }
};

}  // namespace

int main() {
    std::unique_ptr<android::BinderServer> server;
    std::string problem;
    if (android::BinderServer::create(&server) != android::OK)
        return 1;
    server->stopOnTerminationSignals();
    const char ready = 'r';
    // Published for as long as it lives.
    const android::sp<android::BBinder> manager = new FailingManager;
    if (server->listenForServiceManager(manager, &problem) != android::OK ||
        write(STDOUT_FILENO, &ready, 1) != 1) {
        return 1;
    }
    return server->serve() == android::OK ? 0 : 1;
}
