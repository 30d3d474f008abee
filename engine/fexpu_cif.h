// CIF files written at the end of a run (module tessival_to_cif): one data
// block per pattern with the refined powder profile and the reflections of
// all phases, and the template of a structure report with one block per
// phase holding the refined structure.
//
// Both files are built in memory and written under a temporary name that is
// renamed into place (a failure stops the run naming the file). Two patterns
// whose data files have the same name share one profile file: the block of
// the second is added after the first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/fexpu.h"

namespace engine::tessival_to_cif {

// The profile block of pattern n into the file named file_name.
void write_cif_powder_profile(std::string_view file_name, int n);

// Fields of the profile loop read by words, for any count of points: the
// item "_pd_proc_number_of_points" with its count (I7, a blank kept before a
// count that fills it) and the point number that starts a row (I6, the
// columns its digits take from a million on).
std::string point_count_item(int count);
std::string point_number(int i);

// The structure-report template into file_name: flag 0 for crystal and
// integrated-intensity data, 1 for powder profiles; nph phase blocks (one
// block of phase 0 when nph is 0). rb(i) is the Bragg R-factor of phase i in
// pattern 1 (index 0 unused; missing entries read 0).
void write_cif_template(std::string_view file_name, int flag, int nph, const std::vector<float>& rb);

// The records of the profile files written since the last template, by file
// name (what the next profile block of that name is added to).
void forget_profile_files();

// The CIF step of the end of the run: for a profile refinement the profile
// file of every pattern (after the background array of the pattern has been
// refilled) and the template with flag 1; otherwise the template alone with
// flag 0.
void cif_outputs(const fexpu::rfactor_tables& t);

}  // namespace engine::tessival_to_cif
