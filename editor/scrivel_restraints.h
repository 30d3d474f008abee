// The Box/Restraints section of the editor: one tabbed dialog for the range
// limits of refined parameters (with the steps and boundary flags of the
// global searches), the linear restraints between refined parameters, and
// the distance, angle and magnetic-moment restraints of each phase, edited
// in the engine's parameter model.
#pragma once

#include <string>
#include <vector>

namespace scrivel::scrivel_restraints {

// The rotation parts the distance and angle restraints apply to an atom:
// option 1 blank, 2 the heading of the 24 non-hexagonal operators (options
// 3 to 26), 27 the heading of the 12 hexagonal ones (options 28 to 39).
const std::vector<std::string>& rotation_options();
// The option of operator n (1 to 36, any sign); 1 (blank) for any other n.
int option_of_operator(int n);
// The operator of an option; 0 for the blank option and the headings.
int operator_of_option(int option);

// The Variable list of the limits and linear-restraint pages: 20 blanks,
// then the names of the refined global, atomic, profile and
// propagation-vector positions.
inline std::vector<std::string> name_refinable;
void build_variable_list();
// The parameter number of the code an option names; 0 for the blank option
// or a name that names no position.
int parameter_of_option(int option);

void info_restraints();

}  // namespace scrivel::scrivel_restraints
