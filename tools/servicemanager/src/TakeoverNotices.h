#pragma once

#include <memory>
#include <string>

#include <binder/IBinder.h>

namespace android {

// Tells the binder a name pointed at, once, that a trusted registrant has
// taken the name over (service_manager_protocol::kNameTakenOver). The
// notices go out one at a time from a thread of their own, each answered
// within exchangeDeadline() or given up: a registrant that is slow to answer,
// or never answers, holds up the notices after its own for that long at
// most, never the manager's loop. Past kMostWaiting notices waiting, more
// are dropped.
class TakeoverNotices {
public:
    static constexpr size_t kMostWaiting = 256;

    TakeoverNotices();
    // Drops the notices not sent yet. A notice still waiting for its
    // registrant's answer after a moment is left to end with the process.
    ~TakeoverNotices();
    TakeoverNotices(const TakeoverNotices&) = delete;
    TakeoverNotices& operator=(const TakeoverNotices&) = delete;

    void send(const sp<IBinder>& replaced, const std::u16string& name);

private:
    struct Shared;
    // The thread's work: each notice in turn, until the end.
    static void sendAll(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> mShared;
};

}  // namespace android
