/*
 * Gives the ServiceScenario tables their shared test body, which hands each row to run_scenario.
 */
#include "service_world.h"

TEST_P(ServiceScenario, PrintsAndExitsAsExpected) {
    run_scenario(GetParam());
}
