// Module tqn_initialize: the start-up configuration (identity texts, the
// operating system's separators, outside and suite programs, the settings
// file's name) and the suite environment (TESSIVAL and tessival.dir); the
// state reset and the seven display modes; the preferences' defaults.
#pragma once

namespace tarquilgl::tqn_initialize {

// Identity texts, the settings of operating-system kind os_kind (4 Unix-like,
// 6 Windows; any other shows "Fault: Unknown Operating System" and stops the
// program), the start directory, the settings file's name and the recent
// files. The kit messages are installed first.
void init_configure();
// The part of init_configure that depends on the operating-system kind.
void configure_for_os(int kind);
// The suite directory from TESSIVAL (a warning box when it names no
// directory) and the engine's current control file from tessival.dir.
void init_tessivalenv();

// Empties the store and resets the display settings (start-up and Reset).
void init_val();
void set_mode_none();
void set_mode_single();
void set_mode_multi();
void set_mode_graph2dcontour();
void set_mode_graph3d();
void set_mode_graph3dsurf();
void set_mode_calculation(int kind);
// Empties the profile-fitting selection.
void init_prof_fitting();

// Every drawing preference to its default; the environment texts and
// suite_dir stay, always_save_context false, use_internal_editor true.
void preferences_default();

}  // namespace tarquilgl::tqn_initialize
