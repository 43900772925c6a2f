#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include <binder/IBinder.h>
#include <utils/Errors.h>

namespace android {

// The names the manager knows, in registration order, each with its binder
// and the connection that registered it. Every operation costs the same
// whatever the number of names, except the listing itself.
class ServiceRegistry {
public:
    // A name listed first that no check finds: a service already gone.
    void addStale(const std::u16string& name);
    // ALREADY_EXISTS when a live service has name.
    status_t add(const std::u16string& name, const sp<IBinder>& binder, uint64_t owner);
    sp<IBinder> check(const std::u16string& name) const;
    // Every name, in the listing's order.
    const std::list<std::u16string>& names() const { return mOrder; }
    // Forgets every name the connection owner registered.
    void dropOwner(uint64_t owner);

private:
    struct Entry {
        sp<IBinder> binder;
        uint64_t owner = 0;
        std::list<std::u16string>::iterator place;
    };

    std::list<std::u16string> mOrder;
    std::unordered_map<std::u16string, Entry> mByName;
    std::unordered_map<uint64_t, std::vector<std::u16string>> mNamesOf;
};

}  // namespace android
