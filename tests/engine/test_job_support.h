// Support of the tests that run whole jobs through tessicon: the chi-square
// of every cycle from the console messages and the final list of refined
// parameters of the listing, those of the run-control support.
#pragma once

#include "test_run_control_support.h"

namespace job_test {

using run_control_test::cycle_chi2;
using run_control_test::final_parameters;
using run_control_test::value_sd;

}  // namespace job_test
