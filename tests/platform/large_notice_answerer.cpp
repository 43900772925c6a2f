// large_notice_answerer NAME: registers NAME for a binder of its own and
// answers the manager's take-over notice with a reply of nearly the largest
// payload, as a registrant may. Writes 'r' to standard output once NAME is
// registered and 'a' after each notice answered; serves until SIGTERM.
#include <unistd.h>

#include <memory>
#include <string>

#include <binder/Binder.h>
#include <binder/BinderServer.h>
#include <binder/ConnectionLimits.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <utils/String16.h>

namespace {

bool say(char what) {
    return write(STDOUT_FILENO, &what, 1) == 1;
}

class LargeNoticeAnswer : public android::BBinder {
protected:
    android::status_t onTransact(uint32_t code, const android::Parcel& /*data*/,
                                 android::Parcel* reply, uint32_t /*flags*/) override {
        if (code != android::service_manager_protocol::kNameTakenOver)
            return android::OK;
        const std::u16string text(kUnits, u'x');
        reply->writeString16(android::String16(text.data(), text.size()));
        return say('a') ? android::OK : android::UNKNOWN_ERROR;
    }

private:
    // 2 MiB of text, less room for the frame.
    static constexpr size_t kUnits = (android::kMaxPayloadSize - 4096) / 2;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    std::unique_ptr<android::BinderServer> server;
    std::string problem;
    if (android::BinderServer::create(&server) != android::OK)
        return 1;
    server->stopOnTerminationSignals();
    android::sp<android::IServiceManager> manager = android::defaultServiceManager();
    // Published for as long as it lives.
    const android::sp<android::BBinder> answer = new LargeNoticeAnswer;
    if (server->listenForProcess(&problem) != android::OK || manager == nullptr ||
        manager->addService(android::String16(argv[1]), answer) != android::OK || !say('r')) {
        return 1;
    }
    return server->serve() == android::OK ? 0 : 1;
}
