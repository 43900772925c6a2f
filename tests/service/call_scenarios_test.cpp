#include <gtest/gtest.h>

#include <climits>

#include "service_world.h"

namespace {

// The echo service foo=DESC answers with the code, then every value it got.
std::string echoed(const std::string& code, const std::string& values = "") {
    return "Result: Parcel(i32 " + code + ", token \"DESC\"" + values + ")\n";
}

// What foo received: the descriptor query, then the call itself.
std::string foo_received(const std::string& code, const std::string& values = "") {
    return "foo " + descriptor_query_code() + " Parcel()\nfoo " + code + " Parcel(token \"DESC\"" +
           values + ")\n";
}

const std::string kEmptyIntent = ", i32 -1, i32 -1, i32 -1, i32 0, i32 -1, i32 0, i32 -1";

std::vector<std::string> call(std::vector<std::string> items) {
    items.insert(items.begin(), "call");
    return items;
}

std::vector<Scenario> argument_scenarios() {
    const World world = standard_world();
    const std::string query = " " + descriptor_query_code() + " Parcel()\n";
    return {
        {"NoService", world, call({}), kUsage, "service: No service specified for call\n", 10},
        {"NoCode", world, call({"foo"}), kUsage, "service: No code specified for call\n", 10},
        {"UnknownService", world, call({"missing", "1"}), "",
         "service: Service missing does not exist\n", 10},
        // Only the descriptor query reaches a service with no descriptor.
        {"EmptyDescriptorDoesNotExist", world, call({"empty", "1", "i32", "2"}), "",
         "service: Service empty does not exist\n", 10, "empty" + query},
        {"FailedDescriptorQueryDoesNotExist", world, call({"nodesc", "1"}), "",
         "service: Service nodesc does not exist\n", 10, "nodesc" + query},
        {"UnknownServiceBeforeBadItem", world, call({"missing", "1", "bogus"}), "",
         "service: Service missing does not exist\n", 10},
        {"OneInteger", world, call({"foo", "5", "i32", "1"}), echoed("5", ", i32 1"), "", 0,
         foo_received("5", ", i32 1")},
        {"NoItems", world, call({"foo", "7"}), echoed("7"), "", 0, foo_received("7")},
        {"EveryPlainItemInOrder", world, call({"foo", "3", "s16", "hello", "i32", "-7", "null"}),
         echoed("3", ", s16 \"hello\", i32 -7, binder null"), "", 0},
        {"MissingInteger", world, call({"foo", "3", "i32"}), echoed("3") + kUsage,
         "service: no integer supplied for 'i32'\n", 10, foo_received("3")},
        {"MissingString", world, call({"foo", "3", "i32", "4", "s16"}),
         echoed("3", ", i32 4") + kUsage, "service: no string supplied for 's16'\n", 10,
         foo_received("3", ", i32 4")},
        {"UnknownItemStopsReading", world, call({"foo", "3", "i32", "1", "bogus", "i32", "2"}),
         echoed("3", ", i32 1") + kUsage, "service: unknown option bogus\n", 10},
        {"ItemWordsAreCaseSensitive", world, call({"foo", "3", "I32", "1"}), echoed("3") + kUsage,
         "service: unknown option I32\n", 10},
        {"FullOutputStillCalls", world, call({"foo", "5", "i32", "1"}), "", kFullLine, 10,
         foo_received("5", ", i32 1"), kFullOutput},
        {"BadItemOnFullOutputKeepsOneStatus", world, call({"foo", "3", "bogus"}), "",
         std::string("service: unknown option bogus\n") + kFullLine, 10, foo_received("3"),
         kFullOutput},
        // The error line has nowhere to go; the call is made all the same.
        {"ClosedErrorStillCalls", world, call({"foo", "3", "i32", "1", "bogus"}),
         echoed("3", ", i32 1") + kUsage, "", 10, foo_received("3", ", i32 1"), kClosedError},
        {"HyphenWordsBelongToTheCommand", world, call({"foo", "3", "i32", "-1", "s16", "-h"}),
         echoed("3", ", i32 -1, s16 \"-h\""), "", 0},
    };
}

std::vector<Scenario> number_scenarios() {
    const World world = standard_world();
    return {
        {"CodeNotANumberIsZero", world, call({"foo", "abc"}), echoed("0"), "", 0,
         foo_received("0")},
        {"CodeLeadingDigits", world, call({"foo", " 12abc"}), echoed("12"), "", 0},
        {"NegativeCodeIsSentAsItsBits", world, call({"foo", "-1"}), echoed("-1"), "", 0,
         foo_received("4294967295")},
        {"CodeSaturates", world, call({"foo", "99999999999"}), echoed("2147483647"), "", 0},
        {"IntegerTable", world, call({"foo", "1",
                                      "i32", "2147483647",
                                      "i32", "2147483648",
                                      "i32", "-2147483648",
                                      "i32", "-2147483649",
                                      "i32", "abc",
                                      "i32", "  42",
                                      "i32", "+7",
                                      "i32", "",
                                      "i32", "-99999999999999999999"}),
         echoed("1",
                ", i32 2147483647, i32 2147483647, i32 -2147483648, i32 -2147483648, i32 0, "
                "i32 42, i32 7, i32 0, i32 -2147483648"),
         "", 0},
    };
}

std::vector<Scenario> string_scenarios() {
    const World world = standard_world();
    return {
        {"EmptyString", world, call({"foo", "1", "s16", ""}), echoed("1", ", s16 \"\""), "", 0},
        {"QuoteAndBackslashEscaped", world, call({"foo", "1", "s16", "a\"b\\c"}),
         echoed("1", ", s16 \"a\\\"b\\\\c\""), "", 0},
        {"Utf8BecomesUtf16", world, call({"foo", "1", "s16", "caf\xc3\xa9 \xf0\x9f\x98\x80"}),
         echoed("1", ", s16 \"caf\\u00e9 \\ud83d\\ude00\""), "", 0},
        {"InvalidUtf8BecomesReplacement", world,
         call({"foo", "1", "s16",
               "a\xff"
               "b\xc3"}),
         echoed("1", ", s16 \"a\\ufffdb\\ufffd\""), "", 0},
        {"ControlCharactersEscaped", world, call({"foo", "1", "s16", "tab\there\n"}),
         echoed("1", ", s16 \"tab\\u0009here\\u000a\""), "", 0},
    };
}

std::vector<Scenario> intent_scenarios() {
    const World world = standard_world();
    // More names than the record has room for.
    std::string many_categories = "categories=a";
    for (int i = 0; i < 40; ++i)
        many_categories += ",c" + std::to_string(i);
    return {
        {"EmptyIntent", world, call({"foo", "3", "intent"}), echoed("3", kEmptyIntent), "", 0,
         foo_received("3", kEmptyIntent)},
        {"ActionTypeFlagsAndSkippedItems", world,
         call({"foo", "3", "intent", "action=a", "type=b", "launchFlags=12", "i32", "5"}),
         echoed("3", ", s16 \"a\", i32 -1, s16 \"b\", i32 12, i32 -1, i32 0, i32 -1"), "", 0},
        {"EveryField", world,
         call({"foo", "3", "intent", "component=c", "data=d", "type=t", "action=a",
               "launchFlags=-5"}),
         echoed("3", ", s16 \"a\", s16 \"d\", s16 \"t\", i32 -5, s16 \"c\", i32 0, i32 -1"), "", 0},
        {"KeyWithoutValueIsAbsent", world, call({"foo", "3", "intent", "action", "data="}),
         echoed("3", kEmptyIntent), "", 0},
        {"LaterPairReplacesEarlier", world,
         call({"foo", "3", "intent", "action=a", "action=b", "type=t", "type"}),
         echoed("3", ", s16 \"b\", i32 -1, i32 -1, i32 0, i32 -1, i32 0, i32 -1"), "", 0},
        {"ValueIsSecondRun", world, call({"foo", "3", "intent", "data=a=b", "action==x"}),
         echoed("3", ", s16 \"x\", s16 \"a\", i32 -1, i32 0, i32 -1, i32 0, i32 -1"), "", 0},
        {"UnknownKeysSkipped", world, call({"foo", "3", "intent", "k=a=b", "extra=1"}),
         echoed("3", kEmptyIntent), "", 0},
        {"LaunchFlagsWithoutValueIsZero", world,
         call({"foo", "3", "intent", "launchFlags=4", "launchFlags"}),
         echoed("3", ", i32 -1, i32 -1, i32 -1, i32 0, i32 -1, i32 0, i32 -1"), "", 0},
        {"LaunchFlagsSaturate", world, call({"foo", "3", "intent", "launchFlags=99999999999"}),
         echoed("3", ", i32 -1, i32 -1, i32 -1, i32 2147483647, i32 -1, i32 0, i32 -1"), "", 0},
        // Categories are read but not sent, however many there are.
        {"CategoriesNotSent", world,
         call({"foo", "3", "intent", "categories=a,,b,c", "categories", many_categories}),
         echoed("3", kEmptyIntent), "", 0},
        {"EmptyArgumentEndsRecordAndFails", world,
         call({"foo", "3", "intent", "action=a", "", "i32", "1"}),
         echoed("3", ", s16 \"a\", i32 -1, i32 -1, i32 0, i32 -1, i32 0, i32 -1") + kUsage,
         "service: unknown option \n", 10},
        {"EqualsAloneEndsRecordAndFails", world, call({"foo", "3", "intent", "=", "null"}),
         echoed("3", kEmptyIntent) + kUsage, "service: unknown option =\n", 10},
        {"ItemsBeforeIntent", world, call({"foo", "3", "i32", "1", "null", "intent", "type=x"}),
         echoed("3",
                ", i32 1, binder null, i32 -1, i32 -1, s16 \"x\", i32 0, i32 -1, i32 0, "
                "i32 -1"),
         "", 0},
    };
}

// A failing transaction still prints its reply, then says it failed.
std::vector<Scenario> failure_scenarios() {
    const World world = standard_world();
    // servicehost's fail behaviour answers with FAILED_TRANSACTION.
    const std::string failed = "service: Transaction failed with status " +
                               std::to_string(INT32_MIN + 2) + " (FAILED_TRANSACTION)\n";
    return {
        {"FailedTransactionReported", world, call({"bar", "3", "i32", "1"}), "Result: Parcel()\n",
         failed, 10,
         "bar " + descriptor_query_code() + " Parcel()\nbar 3 Parcel(token \"x.IBar\", i32 1)\n"},
        {"FailedTransactionAfterBadItem", world, call({"bar", "3", "bogus"}),
         "Result: Parcel()\n" + std::string(kUsage), "service: unknown option bogus\n" + failed,
         10},
    };
}

// Inputs at the limits: as many items and as long strings as a command line
// can carry.
std::vector<Scenario> size_scenarios() {
    const World world = standard_world();
    std::vector<std::string> many = {"call", "foo", "9"};
    std::string many_values;
    for (int i = 0; i < 5000; ++i) {
        many.push_back(i % 2 == 0 ? "i32" : "null");
        if (i % 2 == 0)
            many.push_back(std::to_string(i));
        many_values += i % 2 == 0 ? ", i32 " + std::to_string(i) : ", binder null";
    }
    // The kernel's limit for one argument is 128 KiB, its terminator included.
    const std::string longest(128 * 1024 - 1, 'x');
    std::vector<std::string> too_large = {"call", "foo", "1"};
    for (int i = 0; i < 9; ++i) {
        too_large.push_back("s16");
        too_large.push_back(longest);
    }
    const std::string failed = "service: Transaction failed with status " +
                               std::to_string(INT32_MIN + 2) + " (FAILED_TRANSACTION)\n";
    return {
        {"ThousandsOfItems", world, many, echoed("9", many_values), "", 0},
        {"LongestArgument", world, call({"foo", "1", "s16", longest, "s16", longest}),
         echoed("1", ", s16 \"" + longest + "\", s16 \"" + longest + "\""), "", 0},
        {"ParcelTooLargeForTransport", world, too_large, "Result: Parcel()\n", failed, 10},
    };
}

INSTANTIATE_TEST_SUITE_P(CallArguments, ServiceScenario, ::testing::ValuesIn(argument_scenarios()),
                         scenario_test_name);
INSTANTIATE_TEST_SUITE_P(CallNumbers, ServiceScenario, ::testing::ValuesIn(number_scenarios()),
                         scenario_test_name);
INSTANTIATE_TEST_SUITE_P(CallStrings, ServiceScenario, ::testing::ValuesIn(string_scenarios()),
                         scenario_test_name);
INSTANTIATE_TEST_SUITE_P(CallIntent, ServiceScenario, ::testing::ValuesIn(intent_scenarios()),
                         scenario_test_name);
INSTANTIATE_TEST_SUITE_P(CallFailure, ServiceScenario, ::testing::ValuesIn(failure_scenarios()),
                         scenario_test_name);
INSTANTIATE_TEST_SUITE_P(CallSize, ServiceScenario, ::testing::ValuesIn(size_scenarios()),
                         scenario_test_name);

}  // namespace
