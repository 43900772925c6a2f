#pragma once

#include <atomic>
#include <cstdint>

#include <utils/Export.h>
#include <utils/StrongPointer.h>

namespace android {

// An object whose lifetime is an intrusive count of strong references (sp<T>).
// The object deletes itself when the last strong reference goes.
class ANDROID_API RefBase {
public:
    void incStrong() const;
    void decStrong() const;

    RefBase(const RefBase&) = delete;
    RefBase& operator=(const RefBase&) = delete;

protected:
    RefBase();
    virtual ~RefBase();

private:
    mutable std::atomic<int32_t> mStrong;
};

}  // namespace android
