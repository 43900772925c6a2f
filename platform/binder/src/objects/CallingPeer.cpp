#include <binder/CallingPeer.h>

#include "transport/Transport.h"

namespace android {

CallingPeer callingPeer() {
    return processTransport().caller();
}

UniqueFd callingProcess() {
    return processTransport().callerProcess();
}

}  // namespace android
