#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <binder/Binder.h>

namespace android {

// The local binders this process has handed out, by cookie, so that a
// transaction arriving for a cookie finds its object. The table holds no
// reference of its own: an object stays published until it goes (~BBinder),
// and a holder elsewhere that calls it after that gets DEAD_OBJECT. The
// transport counts other processes' references (the binder driver in the
// kernel, the socket stand-in here), and the table holds the object for
// them while they have any.
class ObjectTable {
public:
    static ObjectTable& instance();

    // The cookie of binder, published on first use.
    uint32_t publish(BBinder* binder);
    void publishAs(BBinder* binder, uint32_t cookie);
    // The object published under cookie, unless it is gone or going.
    sp<BBinder> find(uint32_t cookie);
    void forget(const BBinder* binder);
    // A reference on the object published under cookie, for another
    // process's holders, taken unless it is gone; and given back.
    void hold(uint32_t cookie);
    void letGo(uint32_t cookie);
    // Whether another process holds any object of this one.
    bool holdsAny();

private:
    struct Held {
        sp<BBinder> object;
        size_t count = 0;
    };

    std::mutex mLock;
    std::unordered_map<uint32_t, BBinder*> mByCookie;
    std::unordered_map<const BBinder*, uint32_t> mCookieOf;
    std::unordered_map<uint32_t, Held> mHeld;
    // 0 is kept for the service manager, whose cookie every process knows.
    uint32_t mNextCookie = 1;
};

// Hands a transaction that arrived for cookie to its object: what the
// serving side of a transport calls (a Dispatch), unless the transport
// answers it itself. DEAD_OBJECT when no object of this process has that
// cookie.
status_t dispatch(uint32_t cookie, uint32_t code, const Parcel& data, Parcel* reply,
                  uint32_t flags);
// The hold of another process's references on the object of cookie (a
// HoldObject).
void holdObject(uint32_t cookie, bool hold);

}  // namespace android
