/*
 * Tabulates what the list command prints and what it asks of the services. Each row describes a
 * registry, and ServiceScenario runs the tool against it and compares the count line, the numbered
 * lines and the status. Rows that fill received also compare the services' own record, which shows
 * the descriptor queries and their order. A missing, failed or empty descriptor gives empty
 * brackets and does not stop the listing.
 */
#include <gtest/gtest.h>

#include "service_world.h"

namespace {

std::vector<Scenario> list_scenarios() {
    // The part of a record line after the service's name: "c" + query is one whole line, and
    // joined lines state the order of the queries.
    const std::string query = " " + descriptor_query_code() + " Parcel()\n";
    // Stale names come first because the manager starts with them, before the host registers its
    // services. In the non-ASCII row the two bytes of the accented letter and the three of the
    // currency sign each make one UTF-16 unit, hence one question mark each. With closed or full
    // output the status is 10, yet the record must still hold a query for every service.
    return {
        {"EmptyRegistry", empty_manager(), {"list"}, "Found 0 services:\n", "", 0},
        {"InRegistrationOrder",
         World{true, {}, {"c=x.IC", "a=x.IA", "b=x.IB"}},
         {"list"},
         "Found 3 services:\n0\tc: [x.IC]\n1\ta: [x.IA]\n2\tb: [x.IB]\n",
         "",
         0,
         // One query per service, made as each line is written, with an
         // empty data parcel.
         "c" + query + "a" + query + "b" + query},
        {"StaleNameHasEmptyBrackets",
         World{true, {"gone"}, {"a=x.IA"}},
         {"list"},
         "Found 2 services:\n0\tgone: []\n1\ta: [x.IA]\n",
         "",
         0},
        {"FailedQueryHasEmptyBracketsAndListingGoesOn",
         World{true, {}, {"a=x.IA:nodesc", "b=x.IB"}},
         {"list"},
         "Found 2 services:\n0\ta: []\n1\tb: [x.IB]\n",
         "",
         0},
        {"EmptyDescriptor",
         World{true, {}, {"a=", "b=x.IB"}},
         {"list"},
         "Found 2 services:\n0\ta: []\n1\tb: [x.IB]\n",
         "",
         0},
        // A failing service still answers the descriptor query.
        {"FailingServiceReportsDescriptor",
         World{true, {}, {"a=x.IA:fail"}},
         {"list"},
         "Found 1 services:\n0\ta: [x.IA]\n",
         "",
         0},
        // No descriptor can forge a line, move the cursor or end its own.
        {"ControlCharactersInDescriptorsEscaped",
         World{true, {}, {"a=x.\n1\tforged [y]", "b=x\tI\x1b[2J\x7f", "c=x.IC"}},
         {"list"},
         "Found 3 services:\n0\ta: [x.\\x0A1\\x09forged [y]]\n1\tb: [x\\x09I\\x1B[2J\\x7F]\n"
         "2\tc: [x.IC]\n",
         "",
         0},
        {"NonAsciiNarrowedToQuestionMarks",
         World{true, {}, {"caf\xc3\xa9=x.\xe2\x82\xac"}},
         {"list"},
         "Found 1 services:\n0\tcaf?: [x.?]\n",
         "",
         0},
        // Every service is still asked; no socket takes descriptor 1.
        {"ClosedOutputStillQueriesEveryService",
         World{true, {}, {"a=x.IA", "b=x.IB"}},
         {"list"},
         "",
         "service: write error: Bad file descriptor\n",
         10,
         "a" + query + "b" + query,
         kClosedOutput},
        {"FullOutputStillQueriesEveryService",
         World{true, {}, {"a=x.IA", "b=x.IB"}},
         {"list"},
         "",
         kFullLine,
         10,
         "a" + query + "b" + query,
         kFullOutput},
        {"ArgumentsAfterListIgnored",
         World{true, {}, {"a=x.IA"}},
         {"list", "extra"},
         "Found 1 services:\n0\ta: [x.IA]\n",
         "",
         0},
    };
}

// Shares the ServiceScenario test body with the other tables; the List prefix sets these names
// apart.
INSTANTIATE_TEST_SUITE_P(List, ServiceScenario, ::testing::ValuesIn(list_scenarios()),
                         scenario_test_name);

}  // namespace
