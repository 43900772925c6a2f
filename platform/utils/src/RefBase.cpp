/*
 * Counts strong references atomically and deletes the object when the count falls from 1 to 0.
 */
#include <utils/RefBase.h>

namespace android {

RefBase::RefBase() : mStrong(0) {}

RefBase::~RefBase() = default;

void RefBase::incStrong() const {
    mStrong.fetch_add(1, std::memory_order_relaxed);
}

bool RefBase::tryIncStrong() const {
    int32_t count = mStrong.load(std::memory_order_relaxed);
    while (count > 0) {
        // A failed exchange reloads count, so the loop ends once another thread has brought it to
        // zero.
        if (mStrong.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void RefBase::decStrong() const {
    // acq_rel: every write made through other references happens before delete.
    if (mStrong.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

}  // namespace android
