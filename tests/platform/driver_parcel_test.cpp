/*
 * Checks that a parcel's binder references turn into the driver's flat objects and back without
 * loss, and that tampered input is refused. Encoding yields two buffers, the bytes and the offsets
 * of the objects in them, which the helpers pass around together as one Sent. The round trip
 * compares the decoded bytes with the original. The table of refusals starts from the same good
 * encoding, spoils one thing in it and expects a given status and an emptied parcel.
 */
#include <gtest/gtest.h>

#include <linux/android/binder.h>

#include <cstring>
#include <string>
#include <vector>

#include <binder/Parcel.h>
#include <utils/String16.h>

#include <testsupport/case_name.h>

#include "transport/driver/DriverParcel.h"
#include "wire/ParcelObjects.h"

using android::BAD_TYPE;
using android::BAD_VALUE;
using android::ObjectRef;
using android::OK;
using android::Parcel;
using android::ParcelObjects;
using android::status_t;
namespace driver_parcel = android::driver_parcel;

namespace {

// The process on whose behalf both encode and decode run. A reference is local when its first
// field equals this, so {1234, 9} is this process's own object and {1235, 2} is foreign.
constexpr uint32_t kSelf = 1234;

// A parcel of an integer, a string, a null binder, a driver handle and one of
// this process's objects, in that order.
Parcel mixedParcel() {
    Parcel parcel;
    parcel.writeInt32(-7);
    parcel.writeString16(android::String16("name"));
    // The null binder gets no entry among the offsets, so three binder writes give two offsets:
    // index 0 is the handle, index 1 the local object. The table's lambdas rely on these
    // positions.
    ParcelObjects::write(parcel, std::nullopt);
    ParcelObjects::write(parcel, ObjectRef{0, 3});
    ParcelObjects::write(parcel, ObjectRef{kSelf, 9});
    return parcel;
}

struct Sent {
    std::vector<uint8_t> data;
    std::vector<binder_size_t> offsets;
};

Sent encoded(const Parcel& parcel) {
    Sent sent;
    EXPECT_EQ(driver_parcel::encode(parcel, kSelf, &sent.data, &sent.offsets), OK);
    return sent;
}

status_t decoded(const Sent& sent, Parcel* parcel) {
    return driver_parcel::decode(sent.data.data(), sent.data.size(), sent.offsets.data(),
                                 sent.offsets.size(), kSelf, parcel);
}

flat_binder_object objectAt(const Sent& sent, size_t index) {
    flat_binder_object object;
    // Copied because a byte buffer does not promise the struct's alignment at an arbitrary offset.
    // Nothing is bounds-checked: index must be below offsets.size() and the whole struct must lie
    // inside data.
    memcpy(&object, sent.data.data() + sent.offsets[index], sizeof object);
    return object;
}

void putObject(Sent* sent, size_t index, const flat_binder_object& object) {
    memcpy(sent->data.data() + sent->offsets[index], &object, sizeof object);
}

}  // namespace

TEST(DriverParcel, CarriesBindersAsFlatObjectsAtTheOffsetsAndBack) {
    const Parcel parcel = mixedParcel();
    const Sent sent = encoded(parcel);
    ASSERT_EQ(sent.offsets.size(), 2u);
    EXPECT_EQ(objectAt(sent, 0).hdr.type, static_cast<uint32_t>(BINDER_TYPE_HANDLE));
    EXPECT_EQ(objectAt(sent, 0).handle, 3u);
    EXPECT_EQ(objectAt(sent, 1).hdr.type, static_cast<uint32_t>(BINDER_TYPE_BINDER));
    EXPECT_EQ(objectAt(sent, 1).cookie, 9u);

    Parcel received;
    ASSERT_EQ(decoded(sent, &received), OK);
    // Must hold before the memcmp, which reads parcel.dataSize() bytes from both buffers.
    ASSERT_EQ(received.dataSize(), parcel.dataSize());
    EXPECT_EQ(memcmp(received.data(), parcel.data(), parcel.dataSize()), 0);
    EXPECT_EQ(received.valueCount(), 5u);
}

TEST(DriverParcel, RefusesAReferenceOfAnotherProcess) {
    Parcel parcel;
    ParcelObjects::write(parcel, ObjectRef{kSelf + 1, 2});
    std::vector<uint8_t> data;
    std::vector<binder_size_t> offsets;
    EXPECT_EQ(driver_parcel::encode(parcel, kSelf, &data, &offsets), BAD_TYPE);
}

// A received parcel whose offsets or objects are out of place is refused,
// and nothing of it is kept.
struct Spoiled {
    const char* name;
    // A plain function pointer, so the table's lambdas must capture nothing.
    void (*spoil)(Sent*);
    status_t status;
};

class DriverParcelRefuses : public ::testing::TestWithParam<Spoiled> {};

TEST_P(DriverParcelRefuses, WithAStatusAndAnEmptyParcel) {
    Sent sent = encoded(mixedParcel());
    GetParam().spoil(&sent);
    Parcel received;
    // Gives the parcel content beforehand, so the size of 0 below shows that a refused decode
    // clears it rather than merely adding nothing.
    received.writeInt32(1);
    EXPECT_EQ(decoded(sent, &received), GetParam().status);
    EXPECT_EQ(received.dataSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverParcelRefuses,
    ::testing::Values(Spoiled{"OffsetMissing", [](Sent* s) { s->offsets.pop_back(); }, BAD_VALUE},
                      Spoiled{"OffsetTooMany",
                              [](Sent* s) { s->offsets.push_back(s->data.size() - 8); }, BAD_VALUE},
                      Spoiled{"OffsetInsideAString", [](Sent* s) { s->offsets[0] = 12; },
                              BAD_VALUE},
                      Spoiled{"OffsetsSwapped",
                              [](Sent* s) { std::swap(s->offsets[0], s->offsets[1]); }, BAD_VALUE},
                      Spoiled{"OffsetOffByFour", [](Sent* s) { s->offsets[1] += 4; }, BAD_VALUE},
                      Spoiled{"LastObjectCutShort",
                              [](Sent* s) { s->data.resize(s->data.size() - 4); }, BAD_VALUE},
                      Spoiled{"WeakHandle",
                              [](Sent* s) {
                                  // Only the type changes and the offset stays right, so the
                                  // refusal is BAD_TYPE, not the BAD_VALUE of a misplaced offset.
                                  flat_binder_object object = objectAt(*s, 0);
                                  object.hdr.type = BINDER_TYPE_WEAK_HANDLE;
                                  putObject(s, 0, object);
                              },
                              BAD_TYPE},
                      Spoiled{"FileDescriptor",
                              [](Sent* s) {
                                  flat_binder_object object = objectAt(*s, 0);
                                  object.hdr.type = BINDER_TYPE_FD;
                                  putObject(s, 0, object);
                              },
                              BAD_TYPE},
                      Spoiled{"LocalObjectPointerNotItsCookie",
                              [](Sent* s) {
                                  flat_binder_object object = objectAt(*s, 1);
                                  // With cookie 9 this makes binder 10; decode takes a local
                                  // object only when the two agree.
                                  object.binder = object.cookie + 1;
                                  putObject(s, 1, object);
                              },
                              BAD_VALUE},
                      Spoiled{"UnknownValueType", [](Sent* s) { s->data[0] = 0x7F; }, BAD_VALUE}),
    testsupport::case_name);
