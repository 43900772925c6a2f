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
    // The id under which the service manager serves its registry.
    static constexpr uint32_t kManagerObjectId = 0;

    static ObjectTable& instance();

    // The id of binder, published on first use.
    uint32_t publish(BBinder* binder);
    void publishAs(BBinder* binder, uint32_t id);
    sp<BBinder> find(uint32_t id);

private:
    std::mutex mLock;
    std::unordered_map<uint32_t, sp<BBinder>> mById;
    std::unordered_map<const BBinder*, uint32_t> mIdOf;
    uint32_t mNextId = kManagerObjectId + 1;
};

}  // namespace android
