#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <binder/Binder.h>

namespace android {

// The local binders this process has handed out, by object id, so that a
// transaction arriving for an id finds its object. A published object lives
// as long as the process: a remote holder may call it at any time.
class ObjectTable {
public:
    static ObjectTable& instance();

    // The id of binder, published on first use.
    uint32_t publish(BBinder* binder);
    void publishAs(BBinder* binder, uint32_t id);
    sp<BBinder> find(uint32_t id);

private:
    std::mutex mLock;
    std::unordered_map<uint32_t, sp<BBinder>> mById;
    std::unordered_map<const BBinder*, uint32_t> mIdOf;
    // 0 is kept for the service manager, whose id every process knows.
    uint32_t mNextId = 1;
};

// Hands a transaction that arrived for cookie to its object: what the
// serving side of a transport calls (a Dispatch). DEAD_OBJECT when no object
// of this process has that cookie.
status_t dispatch(uint32_t cookie, uint32_t code, const Parcel& data, Parcel* reply,
                  uint32_t flags);

}  // namespace android
