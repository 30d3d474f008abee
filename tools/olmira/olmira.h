// olmira: single-crystal data reduction. Reads a reflection file in one of
// eight layouts, transforms indices, handles propagation vectors, absences,
// Friedel's law and twin laws, averages equivalent reflections and writes the
// integrated-intensity file that the engine refines (".int"), the rejected
// reflections (".rej") and a listing (".out").
//
// The run settings and the reflection list are program-level state with one
// instance; the steps of a run fill them in order: control file or dialogue,
// reading and sorting, set-up, averaging, output.
#pragma once

#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_propagk.h"
#include "crystlib/otl_symmetry.h"

namespace olmira {

using crystlib::farray;
using crystlib::fmat;
using crystlib::fvec;
using crystlib::mat3f;
using crystlib::vec3f;
using crystlib::vec3i;

// The control-file lines of the keywords whose values are used after the
// file is read (0 when none, or in dialogue mode), for the refusals of those
// values.
inline int spgr_line = 0, kvec_line = 0, twin_line = 0;

// Units of the run.
inline constexpr int lun_control = 10;
inline constexpr int lun_refl = 1;
inline constexpr int lun_out = 2;
inline constexpr int lun_int = 3;
inline constexpr int lun_rej = 4;

// Capacities: reflections of a file, propagation vectors of a layout-7 header.
inline constexpr int max_ref = 400000;
inline constexpr int max_kvec = 6;

// Run settings.
inline std::string title;     // char 132
inline std::string filcon;    // char 256
inline std::string infile;    // char 256
inline std::string outcode;   // char 256
inline int ityp = 1;
inline float wavelength = 0.0f;
inline float scale = 1.0f;
inline float eps = 0.01f;
inline float warn = 0.25f;
inline fmat<float, 3, max_kvec + 1> kvec{};  // column n+1: vector n (0..6)
inline mat3f trmat{};
inline vec3f cell{}, angl{};
inline crystlib::crystal_types::Cell_Type Cell{};
inline std::string spgsymb;   // char 20
inline char ans = 'n';

inline bool control_file = false, kvec_given = false, cell_given = false, wave_given = false, transform = false,
            scale_given = false, eps_given = false, friedel = true, powder = false, domains = false,
            twinned = false, real_indices = false;

// One reflection as read (indices real, snapped to integers where stated).
struct reflection {
  vec3f hkl{};
  float intens = 0, sigma = 0;
  float tth = 0;      // sort key: two-theta (layout 7: sin(theta)/lambda); angles(1)
  vec3f angles{};     // angles 2..4
  int numor = 0;
  int ivk = 0, cod = 0;
  float tof_lambda = 0, tof_tth = 0, absorpt = 0, tbar = 0;
};
inline farray<reflection, 1> refl;   // 1..nref, ascending tth after reading
inline int nref = 0;
inline std::string line;             // last line read (control or reflection file)
inline std::string tof_format;       // char 50

// Set-up results.
inline crystlib::crystallographic_symmetry::group_symmetry_type SpG{}, TwSpG{};
inline crystlib::propagation_vectors::star_of_k_type Gk{};

// Groups of equivalent reflections, 1..nind in the order they were opened.
struct group_record {
  int ini = 0, fin = 0, neqv = 0;
  float inten_av = 0, sigma_av = 0;
  int dubious = 0;
  vec3i ih{};   // with a propagation vector: indices reduced by the star arm
  int ivk = 0;  // with a propagation vector: the arm, 0 for integer indices
};
inline farray<int, 1> igrp;          // 1..nref: first member of the group joined, 0 none
inline std::vector<group_record> grp_store;  // working store; group g is grp_store[g-1]
inline int nind = 0, nrej_abs = 0, nobs_eq = 0;
inline float rint = 0, rwint = 0, sig_mean = 0;

// Counters of the output step.
inline int ndrej = 0, ndav = 0;
inline float drej_mean = 0;

inline group_record& grp(int g) { return grp_store[static_cast<size_t>(g - 1)]; }

// The five lines of the banner (screen and listing).
inline constexpr const char* banner_lines[5] = {
    "       ===============================", "       DATA REDUCTION PROGRAM: Olmira",
    "       ===============================", "          Version 1.0 (single-crystal data reduction)", "       "};

// Steps of a run.
void reset_state();
void read_control(const std::vector<std::string>& args);   // command line, control file or dialogue, files
void read_reflections();                                    // layouts, two-theta, sort
void set_up();                                              // listing head, scale, transform, groups
void average_equivalents();
void write_int_file();
void write_final_report();
void close_files(bool normal);

// The whole run: args[0] is the first argument (none for dialogue mode).
// Returns the exit status; a stop writes its message on the screen.
int run(const std::vector<std::string>& args);

// Weighted mean, standard error and dubious flag of a group from its members.
void close_group(group_record& g, const std::vector<int>& members);
// The 22-character mark of a dubious group (blanks otherwise).
std::string dubious_mark(int dubious);

// Helpers shared by the steps.
void screen(const std::string& text);     // one line on unit 6
void listing(const std::string& text);    // one line on unit 2
[[noreturn]] void stop(const std::string& message);
// Stops with the refusal " => <file>, line <n>: <text>: "<line>"" (the line
// number and the quoted line left out when not known); lead is the text
// before the file (" => ", or "  => " for the messages written in free format).
[[noreturn]] void refuse(const std::string& file, int line_no, const std::string& line_text, const std::string& text,
                         const std::string& lead = " => ");
// Where a value of the run comes from when it is no line of the reflection
// file: the control file, or "the answer" of the console in dialogue mode.
std::string settings_source();
// A console answer (unit 5); the end of the input is an error.
std::string console_answer();
std::string trim(const std::string& s);
std::string ladjust(const std::string& s);
// True for a matrix (nine numbers, row by row) of determinant 0, or one that
// is no number: it would send different reflections onto the same indices.
bool matrix_is_singular(const float* v);
// The heading lines of a layout (empty when the code is not 0 to 7).
std::vector<std::string> layout_heading(int code);

}  // namespace olmira
