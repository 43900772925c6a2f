#pragma once

#include <binder/Binder.h>

namespace adder {

// The service object: answers the descriptor query and ADD.
class Adder : public android::BBinder {
protected:
    android::status_t onTransact(uint32_t code, const android::Parcel& data, android::Parcel* reply,
                                 uint32_t flags) override;
};

}  // namespace adder
