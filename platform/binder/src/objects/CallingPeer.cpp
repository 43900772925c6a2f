/*
 * Answers who is calling by asking the process's transport, which keeps that state; nothing is
 * stored here.
 */
#include <binder/CallingPeer.h>

#include "transport/Transport.h"

namespace android {

CallingPeer callingPeer() {
    return processTransport().caller();
}

ProcessBinding processBinding() {
    return processTransport().processBinding();
}

status_t callingProcess(UniqueFd* process) {
    return processTransport().callerProcess(process);
}

}  // namespace android
