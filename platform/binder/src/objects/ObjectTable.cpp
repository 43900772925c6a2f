/*
 * Maps cookies to this process's local objects and back, and keeps counted references on behalf of
 * other processes, all under one lock. An arriving transaction goes through dispatch(), which
 * looks its object up and calls it with that lock released. The transport's notices of holds reach
 * hold() and letGo() through holdObject().
 */
#include "objects/ObjectTable.h"

#include "transport/Transport.h"

namespace android {

ObjectTable& ObjectTable::instance() {
    // Never destroyed: a transaction may still arrive while statics go.
    static ObjectTable* table = [] {
        // Set before the table can publish anything, so no cookie leaves this table without the
        // hook in place.
        processTransport().holdWith(holdObject);
        return new ObjectTable;
    }();
    return *table;
}

uint32_t ObjectTable::publish(BBinder* binder) {
    std::lock_guard<std::mutex> lock(mLock);
    auto known = mCookieOf.find(binder);
    if (known != mCookieOf.end())
        return known->second;
    const uint32_t cookie = mNextCookie++;
    mByCookie.emplace(cookie, binder);
    mCookieOf.emplace(binder, cookie);
    return cookie;
}

void ObjectTable::publishAs(BBinder* binder, uint32_t cookie) {
    std::lock_guard<std::mutex> lock(mLock);
    // One cookie per object, so that forget() leaves none behind.
    if (auto known = mCookieOf.find(binder); known != mCookieOf.end())
        mByCookie.erase(known->second);
    mByCookie[cookie] = binder;
    mCookieOf[binder] = cookie;
}

sp<BBinder> ObjectTable::find(uint32_t cookie) {
    std::lock_guard<std::mutex> lock(mLock);
    auto found = mByCookie.find(cookie);
    // An object whose last reference has gone waits in ~BBinder for this
    // lock, still whole: it is not taken up again.
    if (found == mByCookie.end() || !found->second->tryIncStrong())
        return nullptr;
    sp<BBinder> object = found->second;
    // tryIncStrong() took one reference and the sp a second; giving back the first leaves the
    // caller just its own.
    found->second->decStrong();
    return object;
}

void ObjectTable::forget(const BBinder* binder) {
    std::lock_guard<std::mutex> lock(mLock);
    auto known = mCookieOf.find(binder);
    if (known == mCookieOf.end())
        return;
    // The cookie may have passed to another object: after publishAs(a, 0) and publishAs(b, 0),
    // forgetting a must leave b under 0.
    auto published = mByCookie.find(known->second);
    if (published != mByCookie.end() && published->second == binder)
        mByCookie.erase(published);
    mCookieOf.erase(known);
}

void ObjectTable::hold(uint32_t cookie) {
    // Done before locking, since find() takes mLock itself and the mutex is not recursive.
    sp<BBinder> object = find(cookie);
    if (object == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mLock);
    Held& held = mHeld[cookie];
    held.object = object;
    ++held.count;
}

void ObjectTable::letGo(uint32_t cookie) {
    // The last reference may end the object, whose end takes the lock.
    sp<BBinder> last;
    // Declared after last, so it is unlocked before last is destroyed.
    std::lock_guard<std::mutex> lock(mLock);
    auto found = mHeld.find(cookie);
    if (found == mHeld.end())
        return;
    if (--found->second.count == 0) {
        last = std::move(found->second.object);
        mHeld.erase(found);
    }
}

bool ObjectTable::holdsAny() {
    std::lock_guard<std::mutex> lock(mLock);
    return !mHeld.empty();
}

status_t dispatch(uint32_t cookie, uint32_t code, const Parcel& data, Parcel* reply,
                  uint32_t flags) {
    Transport& transport = processTransport();
    // The transport looks first: a transaction it takes is answered with own, and no object is
    // looked up.
    if (status_t own; transport.takesOwn(cookie, code, &own))
        return own;
    sp<BBinder> target = ObjectTable::instance().find(cookie);
    if (target == nullptr)
        return DEAD_OBJECT;
    transport.received(data);
    // The reference in target keeps the object alive until the call returns.
    const status_t status = target->transact(code, data, reply, flags);
    if (status == OK && reply != nullptr)
        transport.replying(*reply);
    return status;
}

void holdObject(uint32_t cookie, bool hold) {
    if (hold)
        ObjectTable::instance().hold(cookie);
    else
        ObjectTable::instance().letGo(cookie);
}

}  // namespace android
