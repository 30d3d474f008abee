// Module read_pcr_mod: the reader of the control file (".pcr"), the engine's
// input. read_pcr takes the title, the header lines and the global block of
// the file (job flags, file names, output options, instrument lines, ranges,
// background points, excluded regions, additional scattering factors) and
// hands over to read_phases for the per-pattern global parameters, the phase
// blocks and the closing block. Both forms of the file are read: the
// single-pattern form (one job, output and refinement line) and the
// multi-pattern form headed by the "NPATT" and "W_PAT" lines; S_format of the
// parameter model remembers which one the file used, for the writer.
//
// Failures are reported through the line reader's error state: iErr_fmt set
// and the lines of Mess_FindFMT, which always name the file, the line number
// and the line; or, for a resolution file, through file_error.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_finite.h"

namespace engine::read_pcr_mod {

// The last line read by the line reader (at most 256 characters), the
// template it was checked against and the format built from it.
inline std::string aLine;
inline std::string FMTfields;
inline std::string FMTformat;
// One integer per pattern, cleared at every reading.
inline crystlib::farray<int, 1> i_ray = crystlib::farray<int, 1>(tessival_params::NPATT);

// Reads the whole control file open on unit 1, from its first line, into the
// parameter model.
void read_pcr();

// The files the control file open on unit 1 names for the run to read: the
// data file of each pattern of the multi-pattern form and the resolution
// files, read from the head of the file without changing the parameter
// model; the file is rewound after. Read before any output of the run is
// opened, so that an output can never replace one of them.
std::vector<tessival_inout::named_input> named_inputs();

// Reads the second half of the file: the number of refined parameters, the
// per-pattern global lines, the phase blocks and the closing block (limits,
// search or single-crystal settings, linear restraints).
void read_phases();

// Readers of one phase block (phase n): its conditions (nat receives the
// number of atoms), its atoms, its profile blocks and its constraints.
void read_phcond(int n, int& nat);
void read_phatom(int n, int nat);
void read_phprof(int n);
void read_constrain(int n);
// The run-wide number of the atom of phase n with this label (the first four
// characters, case kept), 0 when there is none.
int restraint_atom_number(int n, const std::string& label);

// The symmetry of phase n after its space-group line: the operators of the
// group built from the symbol, or the operator lines of the file (text or
// numeric) with their magnetic and displacement matrices or basis functions;
// nmat bounds the matrices of one operator.
void read_symmetry(int n, const std::string& symb, int nmat);
// The special reflections of phase n in pattern ip, the last lines of its
// profile block.
void read_special_refl(int n, int ip);

// Label tests of the rigid-body atom lines: the label holds a number that
// reads as 1 (C1, Fe1), or it holds none of the digits 1 to 9 (O, Ow).
bool is_first(std::string_view label);
bool is_free(std::string_view label);
// Status and value of the last number is_first read (0 before each call).
inline int ier_first = 0;
inline int num_first = 0;

// Helpers shared by the source files of the reader.
namespace detail {
// The control file's unit, the length of a data line and of its format, and
// the length of a line read whole.
inline constexpr int pcr_unit = 1;
inline constexpr int line_buffer = 256;
inline constexpr int format_buffer = 132;
inline constexpr int header_line = 132;
// Number of phase blocks the job line announced (Nph as read, before a 0 is
// taken as one phase): the phase loop reads that many blocks.
inline int nph_file = 0;

// The name of the control file for messages.
std::string control_file_name();
// Records an error of the control file found by the reader itself:
// iErr_fmt = 100 and Mess_FindFMT holds the message lines (at most three),
// the offending line in quotes and its number with the file's name.
void set_pcr_error(std::initializer_list<std::string_view> lines, std::string_view line, int nline);
// True when the values read from the line fetched last lie within the range
// of their quantity; else records the refusal naming the line and the file.
bool in_range(std::span<const float> values, const finite_input::value_range& r);
bool in_range(float value, const finite_input::value_range& r);
// Error of a count beyond its store: the count, the limit and "Too many ...".
bool capacity_error(std::string_view what, long long value, int limit, std::string_view line, int nline);
// Reads the next line of the control file whole, left-adjusted, tabs as
// blanks, cut to maxlen characters, counting it in the line reader's
// counter. Returns the read status.
int read_whole(std::string& line, int maxlen);
// The same, skipping lines that begin with "!".
int read_noncomment(std::string& line, int maxlen);
// Steps the file back over the line just read whole.
void step_back();
// Fetches the next data line into aLine against the template (the line
// reader skips comment and empty lines); false with the error state set on
// failure. data_items also reads the items from it, take_items reads them
// from the line fetched last.
bool data_line(std::string_view tmpl);
bool data_items(std::string_view tmpl, crystlib::fortran_format::in_list items);
bool take_items(crystlib::fortran_format::in_list items);
bool take_items(std::span<const crystlib::fortran_format::in_item> items);
// The line fetched last holds at least `needed` items; else the error state
// names the line, the count it holds and the count its layout gives (the
// line reader reads missing trailing items as zeros, which would shift a
// line one item short into the wrong parameters unseen).
bool line_holds(int needed);
// data_items for a line whose layout has no optional items: every item of
// the template must be on the line.
bool full_items(std::string_view tmpl, crystlib::fortran_format::in_list items);
// Free-format read of the items from a text; false when it cannot be read.
bool free_read(std::string_view text, crystlib::fortran_format::in_list items);
// Number of blank- or tab-separated items of a line, and the k-th of them.
int count_items(std::string_view line);
std::string item_text(std::string_view line, int k);

// The phase whose cell-transformation lines are still to be read (0 when
// none): set by read_phcond, cleared by the reader that takes the lines (the
// atom reader, or the profile reader for a phase without atom lines).
inline int cell_lines_phase = 0;
// The phase number as the messages write it (i3).
std::string phase_text(int n);
// Fetches a data line against tmpl and reads the items from it; with
// needed > 0 the line must hold that many items (line_holds).
bool read_line(std::string_view tmpl, std::span<const crystlib::fortran_format::in_item> items, int needed = 0);
// Reads count integers into the given places, at most per_line of them from
// each data line, over as many lines as they fill.
bool read_int_lines(std::span<int* const> places, int per_line);
// Reads the cell-transformation lines of phase n when its Jdi asks for them.
bool read_cell_transformation(int n);
}  // namespace detail

// ---------------------------------------------------------------- writer
// The control-file writer (engine/zv_pcr_write*.cpp): write_pcr writes the
// whole file from the parameter model, in the form the file was read in
// (single-pattern or multi-pattern), with the writer's comment lines in front
// of every data line. Every value is written so that the reader reads it back
// to the same model: a field too narrow for its value is widened where the
// free-format reader allows it; a value no field can carry (a text with a
// blank where a single word is read, an empty identifier, a coefficient line
// the reader would take for a point) is refused with a message, and nothing
// is written. The file goes to a temporary name beside its place and is
// renamed into place, so that a failure leaves the old file as it was.

// Writes the control file: with Pcr (NXT) 1 over the control file itself,
// otherwise the file of the control-file code and ".new". Iscale and Idif
// are written on the plot-scale line of every pattern whose Ppl is 1. On
// failure iErr_fmt is 100 and Mess_FindFMT holds the message lines.
void write_pcr(int& Iscale, int& Idif);

// The end-of-run choice between rewriting the control file and writing the
// ".new" file: true when the final chi-square is strictly below 1.2 times
// the initial one.
bool chi2_allows_rewrite(float chi2_final, float chi2_initial);

// The end-of-run rewrite, as the output dispatcher calls it: nothing with
// Pcr 0; in place (with the job's Pcr) for a Monte Carlo or
// simulated-annealing search, with Pcr 2 or a refined pattern whose |Job| is
// above 1 and not 4, when chi2_allows_rewrite(T_CHI2, T_CHI2_ini) or in
// sequential mode; otherwise Pcr becomes 2 and the values go to the ".new"
// file, with the three warning lines on the console. A failed write is
// reported on the console; the old control file stays as it was. Returns 0,
// or 100 when the file could not be written.
int write_pcr_end_of_run(int& Iscale, int& Idif);
// The same in two steps, so that the run writes its other outputs while the
// new file is read back: start_pcr_end_of_run writes it and starts the
// check; finish_pcr_end_of_run (called by the first console message that
// follows, or by the caller before the outputs are put in place) waits for
// it, replaces the control file and reports. Returns as
// write_pcr_end_of_run does; nothing under way: the last status. With
// settling (the caller is about to put the outputs in place), the pending
// outputs are put in place with the new file, flushed while the check is
// waited for.
void start_pcr_end_of_run(int& Iscale, int& Idif);
int finish_pcr_end_of_run(bool settling = false);

// Set while the angles of rigid-body atoms are held in radians (the first
// listing of a run converts them); the writer then converts them back to
// degrees in place, as the file holds them, and clears it.
inline bool rigid_angles_in_radians = false;

namespace detail {
// The lines of the control file write_pcr would write, without writing them;
// false (with iErr_fmt 100 and Mess_FindFMT set) when a value is refused.
bool pcr_text(int Iscale, int Idif, std::vector<std::string>& lines);

// One record of the writer, built field by field with fortran_format edit
// descriptors. A field that overflows its width is widened until the value
// fits, and a field that would touch the one before it is set off by a
// blank, so that the free-format reader still takes each value.
class pcr_record {
 public:
  pcr_record& a(std::string_view text);
  pcr_record& x(int n);
  pcr_record& i(int v, int w);
  pcr_record& f(float v, int w, int d);
  pcr_record& e(float v, int w, int d);
  pcr_record& g(float v, int w, int d);
  // A real written with at least d decimals, more (up to 9 significant
  // digits) when d do not read back to the same value.
  pcr_record& f_exact(float v, int w, int d);
  // The same in the exponent form Ew.d.
  pcr_record& e_exact(float v, int w, int d);
  const std::string& str() const { return s_; }
  // A real field of the record was given Inf or NaN: the record would not
  // read back, and no control file may carry such a value.
  bool nonfinite() const { return nonfinite_; }

 private:
  pcr_record& field(char kind, float rv, int iv, int w, int d);
  std::string s_;
  bool nonfinite_ = false;
};

// The lines being written and the first refusal met.
struct pcr_writer {
  std::vector<std::string> lines;
  std::string refusal;
  void text(std::string_view t) { lines.emplace_back(t); }
  // Adds the record; a record holding a non-finite value is refused.
  void put(const pcr_record& r);
  // Refuses the file with a message (the first one is kept).
  void refuse(std::string_view why);
  // A text item read as a single word of at most len characters: refused
  // when it is empty, holds a blank or is too long.
  bool word(std::string_view what, std::string_view t, int len);
};

// A magnetic (or displacement) matrix line: the nine elements of
// sign(entry) times rotation |entry| of the rotation table (zeros for an
// entry outside 1..36), row by row (9I4), then the matrix's phase (F12.6).
void matrix_line(pcr_record& r, int entry, float phase);
// The place in the operator table of phase n that holds the matrices of
// operator op of the phase's record: the entry with the same rotation and
// translation, or, for a repeat of a centring translation that the table
// dropped, the first entry with the same rotation (its matrices stand for the
// repeat's, which the table does not keep); 0 when none matches.
int table_place(int n, const crystlib::crystallographic_symmetry::seitz_op_type& op);

// The phase blocks (engine/zv_pcr_write_phase.cpp): the heading lines and
// the block of phase n with its profile blocks, vectors and constraints.
void write_phase_block(pcr_writer& out, int n);
}  // namespace detail

}  // namespace engine::read_pcr_mod
