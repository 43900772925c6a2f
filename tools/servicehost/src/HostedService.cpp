/*
 * Takes each transaction through the same steps: a takeover notice leaves early through the
 * callback, and the rest are recorded, then answered as a descriptor query or by the service's
 * behaviour.
 */
#include "HostedService.h"

#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <utils/String8.h>

#include "TransactionRecord.h"

namespace android {

HostedService::HostedService(const ServiceSpec& spec, TransactionRecord& record,
                             TakenOver takenOver)
    : mName(spec.name),
      mDescriptor(spec.descriptor.c_str(), spec.descriptor.size()),
      mBehaviour(spec.behaviour),
      mRecord(record),
      mTakenOver(std::move(takenOver)) {}

status_t HostedService::onTransact(uint32_t code, const Parcel& data, Parcel* reply,
                                   uint32_t /*flags*/) {
    // With no callback set, this code is recorded and answered like the others.
    if (code == service_manager_protocol::kNameTakenOver && mTakenOver) {
        String16 name;
        if (data.readString16(&name) == OK && String8(name).c_str() == mName)
            mTakenOver(mName);
        return OK;
    }
    mRecord.add(mName, code, data);
    if (code == INTERFACE_TRANSACTION) {
        if (mBehaviour == Behaviour::NoDesc)
            return UNKNOWN_TRANSACTION;
        return reply->writeString16(mDescriptor);
    }
    // Tested after the descriptor query, so a Fail service still tells its descriptor.
    if (mBehaviour == Behaviour::Fail)
        return FAILED_TRANSACTION;
    reply->writeInt32(static_cast<int32_t>(code));
    return reply->appendFrom(data);
}

}  // namespace android
