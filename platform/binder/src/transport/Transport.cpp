#include "transport/Transport.h"

#include "transport/socket/SocketTransport.h"

namespace android {

Transport& processTransport() {
    // The one place that picks the transport. Never destroyed: a proxy may
    // still be used while statics go.
    static Transport* chosen = new SocketTransport;
    return *chosen;
}

}  // namespace android
