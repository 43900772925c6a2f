#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <binder/CallingPeer.h>
#include <binder/Parcel.h>
#include <utils/Errors.h>
#include <utils/UniqueFd.h>

#include "wire/ObjectRef.h"

namespace android {

// A transport whose peers count their references to this process's objects
// tells the objects layer when the first strong one is taken (hold true) and
// when the last goes (holdObject() in objects/), so that the object named by
// cookie lives while another process may call it.
using HoldObject = void (*)(uint32_t cookie, bool hold);

// What the objects layer needs from whatever carries transactions between
// processes. The socket stand-in (transport/socket) is one implementation;
// nothing above this boundary knows which one runs. Local objects are named
// by cookies, which the objects layer hands out and looks up again.
class Transport {
public:
    virtual ~Transport() = default;

    // Sends a transaction to the remote object to and waits for its reply:
    // the service's status, or a transport failure (DEAD_OBJECT when the
    // object's process is gone or cannot be reached, FAILED_TRANSACTION).
    // Any status other than OK leaves reply empty. flags 0x01
    // (IBinder::FLAG_ONEWAY, the driver's TF_ONE_WAY) asks for no reply
    // where the transport can do without one.
    virtual status_t transact(const ObjectRef& to, uint32_t code, const Parcel& data, Parcel* reply,
                              uint32_t flags) = 0;
    // The same, answered within within: past it, -ETIMEDOUT with reply
    // empty; the late answer is dropped and leaves nothing behind that
    // lasts. A one-way transaction where the transport does without a reply
    // waits for none.
    virtual status_t transactWithin(const ObjectRef& to, uint32_t code, const Parcel& data,
                                    Parcel* reply, uint32_t flags,
                                    std::chrono::milliseconds within) = 0;

    // A proxy holds a strong reference on its object for as long as it
    // lives: taken when it is made (or the one its object's process took
    // for it as it sent the object), given back when it goes.
    virtual void acquire(const ObjectRef& ref) = 0;
    virtual void release(const ObjectRef& ref) = 0;

    // True once the process serving ref is known to be gone. Never waits.
    virtual bool isGone(const ObjectRef& ref) = 0;

    // The service manager's object, reached anew: -ECONNREFUSED when no
    // manager answers, another negative errno when the system failed.
    virtual status_t manager(ObjectRef* out) = 0;
    // Why the manager's last ping failed, in a few words, when there is
    // more to say than that none answered; empty otherwise.
    virtual std::string managerProblem() { return std::string(); }

    // How this process's object cookie is named to others, and the cookie
    // when ref names an object of this process.
    virtual ObjectRef localRef(uint32_t cookie) = 0;
    virtual bool isLocal(const ObjectRef& ref, uint32_t* cookie) = 0;

    // The process that serves the object ref names, for servingProcess().
    virtual int32_t servingProcess(const ObjectRef& ref) = 0;

    // Who sent the transaction being handled on this thread, and a process
    // descriptor of that sender (see callingProcess()), and how that
    // descriptor is known to be the sender's (see processBinding()).
    virtual CallingPeer caller() = 0;
    virtual status_t callerProcess(UniqueFd* out) = 0;
    virtual ProcessBinding processBinding() = 0;

    // What a transport that counts references in this process needs of the
    // objects layer; the driver counts them in the kernel and needs none.
    // How to hold this process's objects for other processes.
    virtual void holdWith(HoldObject /*hold*/) {}
    // True when the transport answers a transaction for this process's
    // object cookie itself (a peer's reference taken or given back), with
    // its status in status.
    virtual bool takesOwn(uint32_t /*cookie*/, uint32_t /*code*/, status_t* /*status*/) {
        return false;
    }
    // The request being handled on this thread, before its object reads
    // it, and its reply, before it goes back.
    virtual void received(const Parcel& /*request*/) {}
    virtual void replying(const Parcel& /*reply*/) {}
};

// The serving side of a transport hands each incoming transaction to the
// object named by cookie, through this (dispatch() in objects/). For the
// socket stand-in that side is the server layer's event loop (server/).
using Dispatch = status_t (*)(uint32_t cookie, uint32_t code, const Parcel& data, Parcel* reply,
                              uint32_t flags);

// This process's transport, chosen once, on first use.
Transport& processTransport();

// For a service manager whose listening socket the system made, called
// before the choice: it does not look for a manager at that socket, where
// only this process answers.
void skipStandInManagerLook();

// Whether a context manager answers on /dev/binder, asked anew.
bool managerAnswersOnDefaultDevice();

// Why the binder device was not used, as one line: it is there but did not
// open, or the one named in TARSEL_BINDER_DEVICE failed. Empty otherwise.
const std::string& deviceProblem();

}  // namespace android
