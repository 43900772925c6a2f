// The record as the platform reads it on the 32-bit target: raw bytes at the
// offsets the platform's module interface fixes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <testsupport/process.h>
#include <testsupport/skip_reason.h>

namespace {

// Copying the bytes with memcpy reads a value at any offset without needing alignment or breaking
// the aliasing rules. The caller keeps offset plus sizeof(T) inside the record, as nothing here
// checks it.
template <typename T>
T at(const unsigned char* record, size_t offset) {
    T value;
    memcpy(&value, record + offset, sizeof value);
    return value;
}

// The stored pointer is four bytes wide. Widening it through uintptr_t lets the cast compile on a
// 64-bit target too, where the test skips only at run time.
const char* text_at(const unsigned char* record, size_t offset) {
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(at<uint32_t>(record, offset)));
}

TEST(RecordLayout, MatchesThe32BitModuleInterface) {
    if (sizeof(void*) != 4)
        TARSEL_SKIP(k32BitTarget, "the fixed layout is that of a 32-bit target");
    const std::string path = testsupport::library_dir() + "/hw/power.default.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto* record = static_cast<const unsigned char*>(dlsym(library, "HMI"));
    ASSERT_NE(record, nullptr) << dlerror();

    EXPECT_EQ(at<uint32_t>(record, 0), 0x48574D54u);
    EXPECT_EQ(at<uint16_t>(record, 4), 0x0002);
    EXPECT_EQ(at<uint16_t>(record, 6), 0x0100);
    EXPECT_STREQ(text_at(record, 8), "power");
    EXPECT_STREQ(text_at(record, 12), "Tarsel Power HAL");
    EXPECT_STREQ(text_at(record, 16), "The Quillmoor Project");
    const uint32_t methods = at<uint32_t>(record, 20);
    // Fatal, because the next check reads through this address.
    ASSERT_NE(methods, 0u);
    EXPECT_EQ(
        at<uint32_t>(reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(methods)), 0),
        0u)
        << "the methods table holds one null entry";
    EXPECT_EQ(at<uint32_t>(record, 24), 0u) << "no library handle before a loader sets it";
    // Covers the 25 words from offset 28 to 124, each reported by its offset.
    for (size_t offset = 28; offset < 128; offset += 4)
        EXPECT_EQ(at<uint32_t>(record, offset), 0u) << offset;
    for (size_t offset : {128u, 132u, 136u})
        EXPECT_NE(at<uint32_t>(record, offset), 0u) << offset;
    // Stays last: the record and its strings lie in the library's memory.
    dlclose(library);
}

}  // namespace
