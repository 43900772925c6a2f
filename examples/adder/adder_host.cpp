// adder_host [NAME]: serves an adder, registered with the service manager
// as NAME (adder by default), until SIGTERM or SIGINT.
//
//   $ tarsel-service call adder 1 i32 2 i32 3
//   Result: Parcel(i32 5)

#include <binder/BinderServer.h>
#include <binder/IServiceManager.h>
#include <utils/StatusText.h>
#include <utils/String16.h>
#include <utils/String8.h>
#include <utils/TextOutput.h>

#include <memory>
#include <string>

#include "Adder.h"

using namespace android;

namespace {

int fail(const std::string& what, const std::string& why) {
    aerr << "adder_host: " << what.c_str() << ": " << why.c_str() << endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "adder";

    // Listen before registering: a client may call as soon as the name is
    // listed.
    std::unique_ptr<BinderServer> server;
    status_t status = BinderServer::create(&server);
    if (status != OK)
        return fail("cannot serve", statusText(status));
    server->stopOnTerminationSignals();
    std::string problem;
    status = server->listenForProcess(&problem);
    if (status != OK)
        return fail("cannot listen", problem);

    sp<IServiceManager> manager;
    status = defaultServiceManager(&manager);
    if (status != OK)
        return fail("no service manager", statusText(status));
    // The manager's reference is in its own process and keeps nothing alive
    // here: this one holds the object for as long as it serves it.
    sp<IBinder> service = new adder::Adder;
    status = manager->addService(String16(name), service);
    if (status != OK)
        return fail(std::string("cannot register ") + name, statusText(status));
    aerr << "adder_host: serving " << name << endl;

    status = server->serve();
    if (status != OK)
        return fail("serving ended", statusText(status));
    return 0;
}
