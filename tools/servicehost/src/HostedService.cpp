#include "HostedService.h"

#include <binder/Parcel.h>

#include "TransactionRecord.h"

namespace android {

HostedService::HostedService(const ServiceSpec& spec, TransactionRecord& record)
    : mName(spec.name),
      mDescriptor(spec.descriptor.c_str(), spec.descriptor.size()),
      mBehaviour(spec.behaviour),
      mRecord(record) {}

status_t HostedService::onTransact(uint32_t code, const Parcel& data, Parcel* reply,
                                   uint32_t /*flags*/) {
    mRecord.add(mName, code, data);
    if (code == INTERFACE_TRANSACTION) {
        if (mBehaviour == Behaviour::NoDesc)
            return UNKNOWN_TRANSACTION;
        return reply->writeString16(mDescriptor);
    }
    if (mBehaviour == Behaviour::Fail)
        return FAILED_TRANSACTION;
    reply->writeInt32(static_cast<int32_t>(code));
    return reply->appendFrom(data);
}

}  // namespace android
