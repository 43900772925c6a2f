/*
 * Drives Parcel through its public calls and compares the exact text, bytes, status codes and
 * positions that come out. The printing tests share one helper that collects what Parcel::print
 * writes to a socket, and the table tests pair a named input row with one check. Reading tests
 * hold that a failed read leaves both the position and the output variable alone. The last tests
 * put binders through a transaction and a parcel, and check the rewind and the object's lifetime.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <binder/Binder.h>
#include <binder/Parcel.h>
#include <utils/TextOutput.h>

#include <testsupport/case_name.h>

using android::Parcel;
using android::String16;

namespace {

// What Parcel::print writes, caught through a socket read while it prints.
std::string printed(const Parcel& parcel) {
    // print writes to ends[1] and the thread drains ends[0] at the same time. Without the thread,
    // text larger than the socket buffer would block print forever, as in the mebibyte test below.
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::string text;
    std::thread reader([&text, fd = ends[0]] {
        char buffer[65536];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
    });
    {
        android::TextOutput to(ends[1]);
        parcel.print(to);
    }
    // The scope above has ended, so the TextOutput is destroyed while its descriptor is still
    // open. This close gives the reader its end of file; joining before it would wait forever. The
    // join must also precede the return, because the thread appends to text by reference.
    close(ends[1]);
    reader.join();
    close(ends[0]);
    return text;
}

// Passes UTF-16 units with an explicit length, so no UTF-8 decoding comes between the literal and
// the parcel.
String16 units(std::u16string text) {
    return String16(text.data(), text.size());
}

struct PrintCase {
    const char* name;
    std::function<void(Parcel&)> fill;
    std::string text;
};

using testsupport::row_printing::operator<<;

class ParcelPrint : public testing::TestWithParam<PrintCase> {};

TEST_P(ParcelPrint, WritesTheValues) {
    Parcel parcel;
    GetParam().fill(parcel);
    EXPECT_EQ(printed(parcel), GetParam().text) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParcelPrint,
    testing::Values(
        PrintCase{"empty", [](Parcel&) {}, "Parcel()"},
        PrintCase{"every type",
                  [](Parcel& p) {
                      // Tokens and strings are both String16 values, yet they print under
                      // different labels, so the parcel has to record which call wrote them.
                      p.writeInterfaceToken(String16("x.IFoo"));
                      p.writeInt32(-7);
                      p.writeString16(String16("hi"));
                      p.writeStrongBinder(nullptr);
                  },
                  R"(Parcel(token "x.IFoo", i32 -7, s16 "hi", binder null))"},
        PrintCase{"int32 limits",
                  [](Parcel& p) {
                      // The lowest value has no positive counterpart in 32 bits, so a printer that
                      // negates before printing digits would fail here.
                      p.writeInt32(INT32_MIN);
                      p.writeInt32(INT32_MAX);
                  },
                  "Parcel(i32 -2147483648, i32 2147483647)"},
        PrintCase{"empty string", [](Parcel& p) { p.writeString16(String16()); },
                  R"(Parcel(s16 ""))"},
        PrintCase{"quote and backslash", [](Parcel& p) { p.writeString16(String16("a\"b\\c")); },
                  R"(Parcel(s16 "a\"b\\c"))"},
        PrintCase{"control and delete", [](Parcel& p) { p.writeString16(units(u"\x1F \x7F")); },
                  R"(Parcel(s16 "\u001f \u007f"))"},
        PrintCase{"non-ascii", [](Parcel& p) { p.writeString16(units(u"\u00e9\u20AC")); },
                  R"(Parcel(s16 "\u00e9\u20ac"))"},
        PrintCase{"surrogate pair",
                  [](Parcel& p) { p.writeString16(String16("\xF0\x9F\x98\x80")); },
                  R"(Parcel(s16 "\ud83d\ude00"))"},
        PrintCase{"token escapes too", [](Parcel& p) { p.writeInterfaceToken(units(u"\"\n")); },
                  R"(Parcel(token "\"\u000a"))"}),
    testsupport::described_name);

// The encoding is the wire format: fixed-width little-endian fields, the
// same on every word size.
TEST(ParcelEncoding, IsLittleEndianFixedWidth) {
    Parcel parcel;
    parcel.writeInt32(-2);
    parcel.writeString16(String16("ab\xC3\xA9"));
    parcel.writeStrongBinder(nullptr);
    // Each value starts with a four-byte type tag. The string's count is in UTF-16 units: four
    // UTF-8 bytes become three units, six bytes of text, then two zero bytes of padding. The whole
    // parcel is 8 + 16 + 8 = 32 bytes.
    const std::vector<uint8_t> expected = {
        1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,                                 // i32 -2
        2, 0, 0, 0, 3,    0,    0,    0,    'a', 0, 'b', 0, 0xE9, 0, 0, 0,  // s16, padded to 4
        4, 0, 0, 0, 0,    0,    0,    0,                                    // null binder
    };
    EXPECT_EQ(std::vector<uint8_t>(parcel.data(), parcel.data() + parcel.dataSize()), expected);
}

struct Malformed {
    const char* name;
    std::vector<uint8_t> bytes;
};

class ParcelSetData : public testing::TestWithParam<Malformed> {};

TEST_P(ParcelSetData, RejectsMalformedBytesAndStaysEmpty) {
    Parcel parcel;
    // Puts a value in first, so the empty result below shows that a refused setData also drops the
    // old contents.
    parcel.writeInt32(1);
    EXPECT_EQ(parcel.setData(GetParam().bytes.data(), GetParam().bytes.size()), android::BAD_VALUE)
        << GetParam().name;
    EXPECT_EQ(parcel.dataSize(), 0u);
    EXPECT_EQ(parcel.valueCount(), 0u);
    EXPECT_EQ(printed(parcel), "Parcel()");
}

// The huge counts probe size arithmetic: 0x80000000 units of two bytes is 2^32, which wraps to 0
// in 32 bits and would seem to fit. The last row holds a complete i32 5 in its first eight bytes,
// yet the whole buffer is refused, so no valid prefix is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, ParcelSetData,
    testing::Values(
        Malformed{"tag alone", {1, 0, 0, 0}}, Malformed{"short int", {1, 0, 0, 0, 5, 0}},
        Malformed{"unknown type", {9, 0, 0, 0, 5, 0, 0, 0}},
        Malformed{"string longer than the buffer", {2, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b', 0}},
        Malformed{"count that overflows 32-bit sizes", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        Malformed{"count past half of memory", {3, 0, 0, 0, 0x00, 0x00, 0x00, 0x80}},
        Malformed{"binder flag neither 0 nor 1", {4, 0, 0, 0, 2, 0, 0, 0}},
        Malformed{"binder without its ids", {4, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0}},
        Malformed{"good value then a stray byte", {1, 0, 0, 0, 5, 0, 0, 0, 1}}),
    testsupport::described_name);

TEST(ParcelRead, ChecksTypeAndBoundsWithoutMoving) {
    Parcel parcel;
    parcel.writeString16(String16("s"));
    int32_t number = 99;
    EXPECT_EQ(parcel.readInt32(&number), android::BAD_TYPE);
    EXPECT_EQ(number, 99);
    EXPECT_EQ(parcel.dataPosition(), 0u);
    EXPECT_EQ(String16("s"), parcel.readString16());
    // Taken after the good read, so the next check shows that a read with nothing left stays at
    // the end.
    const size_t end = parcel.dataPosition();
    String16 text;
    EXPECT_EQ(parcel.readString16(&text), android::NOT_ENOUGH_DATA);
    EXPECT_EQ(parcel.dataPosition(), end);
}

// No window of these bytes but the first decodes as a value: a read from
// anywhere else, past the end included, fails and changes nothing.
TEST(ParcelRead, SurvivesAPositionInsideAValue) {
    Parcel parcel;
    parcel.writeString16(String16("abcdefgh"));
    // The string takes 4 + 4 + 16 = 24 bytes, so positions 1 to 31 cover every offset inside it,
    // the end itself and seven places beyond. setDataPosition keeps even those, as the position
    // check below requires.
    for (size_t position = 1; position < parcel.dataSize() + 8; ++position) {
        parcel.setDataPosition(position);
        String16 text(String16("kept"));
        int32_t number = 42;
        EXPECT_NE(parcel.readString16(&text), android::OK) << "at " << position;
        EXPECT_NE(parcel.readInt32(&number), android::OK) << "at " << position;
        EXPECT_EQ(parcel.dataPosition(), position);
        EXPECT_EQ(text, String16("kept"));
        EXPECT_EQ(number, 42);
    }
    // The failed reads must not have damaged the bytes, so the value still reads whole from the
    // start.
    parcel.setDataPosition(0);
    EXPECT_EQ(parcel.readString16(), String16("abcdefgh"));
    EXPECT_EQ(parcel.dataPosition(), parcel.dataSize());
}

TEST(ParcelAppend, CopiesEveryValueInOrder) {
    Parcel first, second;
    first.writeInt32(1);
    second.writeInterfaceToken(String16("t"));
    second.writeStrongBinder(nullptr);
    first.appendFrom(second);
    EXPECT_EQ(first.valueCount(), 3u);
    EXPECT_EQ(printed(first), R"(Parcel(i32 1, token "t", binder null))");
}

// Printing a big parcel is one pass; a quadratic printer would take minutes.
TEST(ParcelPrintSize, PrintsAMebibyteParcelWhole) {
    Parcel parcel;
    // Each of the 524288 characters takes two bytes in UTF-16, which makes the mebibyte. Since x
    // needs no escape, the printed size is 524288 plus the 14 characters around it.
    parcel.writeString16(String16(std::string(512 * 1024, 'x').c_str()));
    EXPECT_EQ(printed(parcel).size(), 512 * 1024 + std::string("Parcel(s16 \"\")").size());
}

// Answers any code with the number it read plus one, and keeps that number so a test can see what
// reached onTransact.
class Counter : public android::BBinder {
public:
    int32_t lastRead = 0;

protected:
    android::status_t onTransact(uint32_t, const Parcel& data, Parcel* reply, uint32_t) override {
        lastRead = data.readInt32();
        return reply->writeInt32(lastRead + 1);
    }
};

TEST(LocalBinder, TransactRewindsTheData) {
    android::sp<Counter> counter = new Counter;
    Parcel data, reply;
    data.writeInt32(41);
    data.readInt32();  // leaves the position at the end
    // The data position is past the only value here, so onTransact sees 41 only if transact
    // rewinds first. The reply is then readable without the caller rewinding it.
    ASSERT_EQ(counter->transact(1, data, &reply), android::OK);
    EXPECT_EQ(counter->lastRead, 41);
    EXPECT_EQ(reply.readInt32(), 42);
}

// Tells when the object goes.
class Watched : public android::BBinder {
public:
    // The flag is written from the destructor, so it must outlive the object; the test below
    // declares it before the binder.
    explicit Watched(bool* gone) : mGone(gone) {}

protected:
    ~Watched() override { *mGone = true; }

private:
    bool* mGone;
};

// Written into a parcel, a local binder is published for as long as it
// lives, and no longer: the parcel's reference to it does not keep it.
TEST(LocalBinder, PublicationEndsWithTheObject) {
    bool gone = false;
    android::sp<android::IBinder> binder = new Watched(&gone);
    Parcel parcel;
    ASSERT_EQ(parcel.writeStrongBinder(binder), android::OK);
    // Writing did not move the read position, so no rewind is needed. The temporary reference
    // returned here dies with the statement, which leaves binder as the only one.
    EXPECT_EQ(parcel.readStrongBinder(), binder) << "read back while it lives: the object itself";

    binder.clear();
    EXPECT_TRUE(gone) << "the last reference went";
    parcel.setDataPosition(0);
    // The bytes still describe a binder, so the read gives a non-null object, but not a local one.
    android::sp<android::IBinder> after = parcel.readStrongBinder();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->localBinder(), nullptr) << "no object answers for it any more";
}

}  // namespace
