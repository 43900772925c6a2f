#pragma once

#include <functional>
#include <string>

#include <binder/Binder.h>
#include <utils/String16.h>

#include "HostArguments.h"

namespace android {

class TransactionRecord;

// One service of the host: answers the descriptor query and the rest as its
// behaviour says, noting each transaction in the record first. A notice
// that its name was taken over, from whoever it comes, is handed to
// takenOver with the service's name, neither recorded nor believed.
class HostedService : public BBinder {
public:
    using TakenOver = std::function<void(const std::string& name)>;

    HostedService(const ServiceSpec& spec, TransactionRecord& record, TakenOver takenOver = {});

protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) override;

private:
    const std::string mName;
    const String16 mDescriptor;
    const Behaviour mBehaviour;
    TransactionRecord& mRecord;
    const TakenOver mTakenOver;
};

}  // namespace android
