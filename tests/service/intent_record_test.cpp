/*
 * Checks how read_intent_record turns key=value words into an IntentRecord. Arguments lends the
 * parser an argv-like array, index goes in as the first word to read and comes out at the first
 * word not consumed, and categories copies the parsed names out for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <service/intent_record.h>

namespace {

// An argument vector the parser may read, as main's would be.
struct Arguments {
    // The pointers lead into storage, so they are taken after the words have reached their final
    // place, and storage must not change afterwards.
    explicit Arguments(std::vector<std::string> words) : storage(std::move(words)) {
        for (std::string& word : storage)
            pointers.push_back(&word[0]);
    }
    // No null pointer closes the array, so this count is the parser's bound.
    int argc() const { return static_cast<int>(pointers.size()); }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

std::vector<std::string> categories(const service::IntentRecord& record) {
    std::vector<std::string> names;
    for (size_t i = 0; i < record.category_count; ++i)
        names.emplace_back(record.categories[i].c_str());
    return names;
}

// The value ",a,,b," has five pieces, three of them empty, which leaves a and b. Index 2 shows
// that both words were consumed.
TEST(IntentRecord, CategoriesSplitAtCommasWithoutEmptyPieces) {
    Arguments args({"categories=,a,,b,", "action=x"});
    int index = 0;
    service::IntentRecord record =
        service::read_intent_record(args.argc(), args.pointers.data(), index);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(categories(record), (std::vector<std::string>{"a", "b"}));
}

TEST(IntentRecord, LaterCategoriesStartAfreshAndNoValueEmpties) {
    Arguments args({"categories=a,b", "categories=c"});
    int index = 0;
    EXPECT_EQ(categories(service::read_intent_record(args.argc(), args.pointers.data(), index)),
              (std::vector<std::string>{"c"}));

    // A bare key without "=" still counts as categories and clears the earlier list. The index was
    // advanced by the first parse and has to start at 0 again.
    Arguments cleared({"categories=a,b", "categories"});
    index = 0;
    EXPECT_TRUE(
        categories(service::read_intent_record(cleared.argc(), cleared.pointers.data(), index))
            .empty());
}

// Offers c0 to c99; finding c15 in slot 15 shows that the first names are kept and the later ones
// dropped.
TEST(IntentRecord, CategoriesBeyondRoomAreDropped) {
    std::string value = "categories=c0";
    for (int i = 1; i < 100; ++i)
        value += ",c" + std::to_string(i);
    Arguments args({value});
    int index = 0;
    service::IntentRecord record =
        service::read_intent_record(args.argc(), args.pointers.data(), index);
    ASSERT_EQ(record.category_count, service::IntentRecord::kMaxCategories);
    EXPECT_STREQ(record.categories[15].c_str(), "c15");
}

// The value of "action=a=b" ends at the second "=", giving a. Parsing stops at "==", which has no
// key, so data=d is never reached. The words must read the same afterwards, which rules out
// splitting them in place.
TEST(IntentRecord, KeylessArgumentIsLeftUnconsumedAndUntouched) {
    Arguments args({"action=a=b", "==", "data=d"});
    int index = 0;
    service::IntentRecord record =
        service::read_intent_record(args.argc(), args.pointers.data(), index);
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(args.pointers[0], "action=a=b");
    EXPECT_STREQ(args.pointers[1], "==");
    ASSERT_TRUE(record.action.has_value());
    EXPECT_STREQ(record.action->c_str(), "a");
    EXPECT_FALSE(record.data.has_value());
}

}  // namespace
