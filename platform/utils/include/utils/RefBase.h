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
    // Takes a strong reference only while another one is still held: false
    // once the last has gone and the object is on its way out.
    bool tryIncStrong() const;

    RefBase(const RefBase&) = delete;
    RefBase& operator=(const RefBase&) = delete;

protected:
    RefBase();
    virtual ~RefBase();

private:
    mutable std::atomic<int32_t> mStrong;
};

}  // namespace android
