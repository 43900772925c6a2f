#pragma once

#include <binder/Binder.h>
#include <utils/String16.h>

#include "HostArguments.h"

namespace android {

class TransactionRecord;

// One service of the host: answers the descriptor query and the rest as its
// behaviour says, noting each transaction in the record first.
class HostedService : public BBinder {
public:
    HostedService(const ServiceSpec& spec, TransactionRecord& record);

protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) override;

private:
    const std::string mName;
    const String16 mDescriptor;
    const Behaviour mBehaviour;
    TransactionRecord& mRecord;
};

}  // namespace android
