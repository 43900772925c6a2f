#include <utils/RefBase.h>

namespace android {

RefBase::RefBase() : mStrong(0) {}

RefBase::~RefBase() = default;

void RefBase::incStrong() const {
    mStrong.fetch_add(1, std::memory_order_relaxed);
}

void RefBase::decStrong() const {
    // acq_rel: every write made through other references happens before delete.
    if (mStrong.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

}  // namespace android
